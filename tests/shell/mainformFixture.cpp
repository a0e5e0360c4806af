// The real main window's fixture, shared with the mainform suite.
#include "../mainform/mainformFixture.cpp"
