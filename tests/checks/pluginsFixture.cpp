// The plugin model's fixture, shared with the plugins suite.
#include "../plugins/pluginsFixture.cpp"
