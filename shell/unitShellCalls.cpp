/*
 * Points the call table at system functions, one of them looked up on demand.
 */
#include "shell/unitShellCalls.h"

#include "common/unitUtils.h"

TMultiFileProperties FindSystemMultiFileProperties()
{
    return SystemFunction<TMultiFileProperties>(L"shell32.dll", "SHMultiFileProperties");
}

TShellCalls ShellCalls{SHObjectProperties, FindSystemMultiFileProperties, SHOpenFolderAndSelectItems};
