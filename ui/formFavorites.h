#pragma once
// The favourite plugins dialog: the twin of the required plugins dialog for
// the favourite list.
#include "ui/formRequired.h"

class TFavoritesForm : public TPluginNamesForm {
public:
    explicit TFavoritesForm(TForm* Owner);
};

// Shows the favourite plugins dialog over Owner (the main window); on OK
// stores the text as the favourite list. True when it closed with OK.
bool ShowFavoritesDialog(TForm* Owner);
