// The main window's fixture (stand-in installation, test options, the window).
#include "../mainform/mainformFixture.cpp"
