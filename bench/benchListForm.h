#pragma once
// A form holding the plugin list as the main window sets it up, for the
// benchmarks that load the model in-process.
#include "plugins/unitPlugins.h"
#include "toolkit/tkForms.h"
#include "toolkit/tkListView.h"

namespace bench {

class TListForm : public TForm {
public:
    TListView lstPlugins{this, {.Bounds = {0, 0, 780, 460}}};

    TListForm() : TForm(nullptr, {.DesignClientWidth = 780, .DesignClientHeight = 460})
    {
        SetUpPluginList(lstPlugins);
        lstPlugins.AddColumn(L"Description", 500);
        lstPlugins.AddColumn(L"File Name", 260);
    }
};

} // namespace bench
