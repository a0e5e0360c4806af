#include "startup/unitProgram.h"

int VorlaneMain()
{
    return 0;
}
