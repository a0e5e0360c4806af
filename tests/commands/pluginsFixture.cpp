// The plugin model's fixture (scratch IDE root, the IDE's lists, options and
// a real list view in a parent window), shared with the plugins suite.
#include "../plugins/pluginsFixture.cpp"
