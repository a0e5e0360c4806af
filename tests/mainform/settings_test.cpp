// The Settings menu on the real main window: the options dialog's tray and
// monitor switches act at once, and the list dialogs' OK updates the marks
// of the list.
#include "mainformFixture.h"

#include "plugins/unitPlugins.h"
#include "settings/unitOptions.h"
#include "support/modalDriver.h"
#include "support/toolkitSupport.h"
#include "ui/formOptions.h"
#include "ui/formRequired.h"

using standin::PluginList;

namespace {

class SettingsMenuTest : public MainFormTest {
protected:
    void CreateWithEntries()
    {
        // Required marks count for the IDE's own packages only.
        ASSERT_TRUE(Options->IsDefaultPlugin(L"bcbide240.bpl"));
        // One package of the IDE's own and two others, so a test can tell marks limited to IDE
        // packages from marks open to any package.
        Add(PluginList::KnownPackages, L"", L"D:\\Lib\\bcbide240.bpl", L"IDE");
        Add(PluginList::KnownPackages, L"", L"D:\\Lib\\mine.bpl", L"Mine");
        Add(PluginList::KnownPackages, L"", L"D:\\Lib\\other.bpl", L"Other");
        CreateMainForm();
    }
    // Takes the number for one mark type from the model's highlight totals, which cover the whole
    // list.
    static int Count(TPluginHighlightType Type)
    {
        THighlightInfo info{};
        Plugins->GetHighlightInfo(info);
        return info[Type];
    }
    static void Click(TCheckBox& Box)
    {
        // The message goes to the real control, so the box flips its state and reports the click
        // as it would for a user.
        SendMessageW(Box.Handle(), BM_CLICK, 0, 0);
    }
};

TEST_F(SettingsMenuTest, TheOptionsDialogsTrayAndMonitorSwitchesActAtOnce)
{
    std::vector<std::string> monitor;
    MainFormHooks.StartRegistryMonitor = [&] { monitor.push_back("start"); };
    MainFormHooks.StopRegistryMonitor = [&] { monitor.push_back("stop"); };
    Options->SetShowTrayIcon(false);
    Options->SetMonitorRegistry(true);
    CreateWithEntries();
    // Creating the form with the monitor option on may already call the hooks; only calls made by
    // the dialog should be counted.
    monitor.clear();
    ASSERT_FALSE(Form().TrayIconVisible());

    // The driver must be in place before the menu click, which does not return until the dialog is
    // closed. Each click inverts a box: the icon goes from off to on and the monitor from on to
    // off.
    testsupport::TModalDriver driver(L"TOptionsForm", [](TForm& Form) {
        auto& form = static_cast<TOptionsForm&>(Form);
        Click(form.chkShowTrayIcon);
        Click(form.chkMonitorRegistry);
        form.btnOk.Click();
    });
    Form().mniSettingsOptions->Click();
    ASSERT_TRUE(driver.Ran());
    EXPECT_TRUE(Form().TrayIconVisible());
    EXPECT_EQ(monitor, std::vector<std::string>{"stop"});

    testsupport::TModalDriver again(L"TOptionsForm", [](TForm& Form) {
        auto& form = static_cast<TOptionsForm&>(Form);
        Click(form.chkShowTrayIcon);
        Click(form.chkMonitorRegistry);
        form.btnOk.Click();
    });
    Form().mniSettingsOptions->Click();
    ASSERT_TRUE(again.Ran());
    EXPECT_FALSE(Form().TrayIconVisible());
    // The list was not cleared in between, so the second pass adds its "start" behind the first
    // "stop".
    EXPECT_EQ(monitor, (std::vector<std::string>{"stop", "start"}));
}

TEST_F(SettingsMenuTest, RequiredAndFavoritePluginsOnOkUpdateTheListsMarks)
{
    // Both lists are emptied first, so the counts start from zero whatever the default names are.
    Options->SetRequiredPlugins(L"");
    Options->SetFavoritePlugins(L"");
    CreateWithEntries();
    ASSERT_EQ(Count(phtRequired), 0);
    ASSERT_EQ(Count(phtFavorite), 0);

    // Builds the handler that types the text and presses OK. The text is captured by value because
    // the handler runs later, and the cast goes to the form type that both name dialogs share.
    const auto enter = [](const std::wstring& Text) {
        return [Text](TForm& Form) {
            auto& form = static_cast<TPluginNamesForm&>(Form);
            form.edtPlugins.SetText(Text);
            form.btnOk.Click();
        };
    };
    {
        testsupport::TModalDriver driver(L"TRequiredForm", enter(L"bcbide240.bpl\r\nmine.bpl\r\n"));
        Form().mniSettingsRequiredPlugins->Click();
        ASSERT_TRUE(driver.Ran());
    }
    // Two names were entered, but mine.bpl is not an IDE package, so only bcbide240.bpl is marked.
    EXPECT_EQ(Count(phtRequired), 1);
    {
        testsupport::TModalDriver driver(L"TFavoritesForm", enter(L"mine.bpl\r\nother.bpl\r\n"));
        Form().mniSettingsFavorites->Click();
        ASSERT_TRUE(driver.Ran());
    }
    // Favorites have no such limit: mine.bpl and other.bpl both count.
    EXPECT_EQ(Count(phtFavorite), 2);

    // Cancel changes nothing.
    {
        testsupport::TModalDriver driver(L"TFavoritesForm", [](TForm& Form) {
            auto& form = static_cast<TPluginNamesForm&>(Form);
            // Were this empty text taken over in spite of Cancel, the count below would drop to 0.
            form.edtPlugins.SetText(L"");
            form.btnCancel.Click();
        });
        Form().mniSettingsFavorites->Click();
        ASSERT_TRUE(driver.Ran());
    }
    EXPECT_EQ(Count(phtFavorite), 2);
    // The text is kept exactly as typed, with its final line break.
    EXPECT_EQ(Options->FavoritePlugins(), L"mine.bpl\r\nother.bpl\r\n");
}

} // namespace
