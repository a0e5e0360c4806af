/*
 * Runs the shared plugin names dialog on the favourite list; Options must exist before the form is
 * built.
 */
#include "ui/formFavorites.h"

#include "settings/unitOptions.h"

TFavoritesForm::TFavoritesForm(TForm* Owner)
    : TPluginNamesForm(Owner, L"Favorite Plugins", L"TFavoritesForm", Options->FavoritePlugins(),
                       Options->DefaultFavoritePlugins())
{
}

bool ShowFavoritesDialog(TForm* Owner)
{
    TFormPtr<TFavoritesForm> form = CreateForm<TFavoritesForm>(Owner);
    if (!form || form->ShowModal() != mrOk)
        return false;
    if (Owner)
        Owner->Repaint();
    // The form outlives its modal loop, so its text can still be read.
    Options->SetFavoritePlugins(form->edtPlugins.Text());
    return true;
}
