// The options dialog driven in this process: each check box shows its option
// and stores into it, OK follows the differences, the tray boxes follow
// "Show tray icon", the start-up switches go to "Startup" together, and
// nothing is written without a change.
#include "common/unitUtils.h"
#include "dialogsFixture.h"

#include "common/unitIdentity.h"
#include "settings/unitAssociation.h"
#include "settings/unitOptions.h"
#include "support/modalDriver.h"
#include "support/toolkitSupport.h"
#include "ui/formOptions.h"

namespace dialogstest {
namespace {

// Reads an option as it is stored (the start-up switches from the registry).
using TReadOption = bool (*)();
using TWriteOption = void (*)(bool);

// The box is a pointer to a member, so one row serves any form a test creates. Read and Write go
// to the stored option past the dialog, which lets the tests check it from outside.
struct TOptionBox {
    const char* Name;
    TCheckBox TOptionsForm::* Box;
    TReadOption Read;
    TWriteOption Write;
};

bool StoredSplash()
{
    // Cleared first, so the answer comes from the registry and not from what an earlier call left
    // in the record. The global record is overwritten on the way.
    StartupSettings = {};
    ReadStartupSettings();
    return StartupSettings.ShowSplashScreen != 0;
}

bool StoredMultiple()
{
    StartupSettings = {};
    ReadStartupSettings();
    return StartupSettings.MultipleInstances != 0;
}

void StoreSplash(bool Value)
{
    // Both switches live in one record that is written as a whole. Reading it first keeps the
    // other switch at its stored value.
    ReadStartupSettings();
    StartupSettings.ShowSplashScreen = Value;
    WriteStartupSettings();
}

void StoreMultiple(bool Value)
{
    ReadStartupSettings();
    StartupSettings.MultipleInstances = Value;
    WriteStartupSettings();
}

// A row's position is its bit in SetAll and ReadAll: ShowTrayIcon is row 4 and so 0x010, and the
// three boxes that depend on it are bits 5 to 7. Moving or inserting a row changes the meaning of
// the patterns used in the tests.
const TOptionBox Boxes[] = {
    {"SplashScreen", &TOptionsForm::chkSplashScreen, StoredSplash, StoreSplash},
    {"MultipleInstances", &TOptionsForm::chkMultipleInstances, StoredMultiple, StoreMultiple},
    {"MonitorRegistry", &TOptionsForm::chkMonitorRegistry, [] { return Options->MonitorRegistry(); },
     [](bool v) { Options->SetMonitorRegistry(v); }},
    {"CloseOnApply", &TOptionsForm::chkCloseOnApply, [] { return Options->CloseOnApply(); },
     [](bool v) { Options->SetCloseOnApply(v); }},
    {"ShowTrayIcon", &TOptionsForm::chkShowTrayIcon, [] { return Options->ShowTrayIcon(); },
     [](bool v) { Options->SetShowTrayIcon(v); }},
    {"CloseToTray", &TOptionsForm::chkCloseToTray, [] { return Options->CloseToTray(); },
     [](bool v) { Options->SetCloseToTray(v); }},
    {"MinimizeToTray", &TOptionsForm::chkMinimizeToTray, [] { return Options->MinimizeToTray(); },
     [](bool v) { Options->SetMinimizeToTray(v); }},
    {"StartToTray", &TOptionsForm::chkStartToTray, [] { return Options->StartToTray(); },
     [](bool v) { Options->SetStartToTray(v); }},
    {"Associate", &TOptionsForm::chkAssociate, [] { return AssociationExists(OwnFileName()); },
     [](bool v) { WriteAssociation(v, OwnFileName()); }},
    {"CheckAddins", &TOptionsForm::chkCheckAddins, [] { return Options->CheckAddinsOnLoad(); },
     [](bool v) { Options->SetCheckAddinsOnLoad(v); }},
};

class OptionsFormTest : public DialogsTest {
protected:
    void SetUp() override
    {
        DialogsTest::SetUp();
        // The hooks only record the values passed to them, so a test can check which calls were
        // made and in what order.
        Options->Hooks.ShowTrayIcon = [this](bool Show) { TrayCalls.push_back(Show); };
        Options->Hooks.MonitorRegistry = [this](bool Monitor) { MonitorCalls.push_back(Monitor); };
    }

    // Every option set by a pattern (one bit per box, in table order).
    static void SetAll(unsigned Pattern)
    {
        // 0x0F0, for example, sets rows 4 to 7 and clears the others. The setters may run the
        // hooks too, so the tests that count calls empty the lists afterwards.
        for (std::size_t i = 0; i < std::size(Boxes); ++i)
            Boxes[i].Write((Pattern >> i) & 1);
    }
    static unsigned ReadAll()
    {
        unsigned pattern = 0;
        // Reads each option back from its store, so the result can be compared with the pattern as
        // one number. The start-up rows also refill StartupSettings from the registry.
        for (std::size_t i = 0; i < std::size(Boxes); ++i)
            pattern |= unsigned(Boxes[i].Read()) << i;
        return pattern;
    }
    static void Click(TCheckBox& Box)
    {
        // The button handles this message as a full click: it changes the tick and notifies its
        // parent, which setting the check state directly would not do.
        SendMessageW(Box.Handle(), BM_CLICK, 0, 0);
        testsupport::Pump();
    }

    std::vector<bool> TrayCalls;
    std::vector<bool> MonitorCalls;
};

TEST_F(OptionsFormTest, EveryBoxShowsItsOptionAndStoresIntoItAlone)
{
    // Show tray icon on, so that the tray boxes can be clicked.
    for (unsigned pattern : {0x0B5u, 0x15Au}) {
        // Bits 0 to 3 and 5 to 8 are opposite in the two patterns, so each of those boxes is seen
        // both ticked and unticked. For each pattern a new form is opened per box and only that
        // box is clicked.
        for (std::size_t changed = 0; changed < std::size(Boxes); ++changed) {
            SCOPED_TRACE(Boxes[changed].Name);
            SCOPED_TRACE(pattern);
            SetAll(pattern | 0x010);
            const unsigned before = ReadAll();
            // Proves that writing and reading agree before the dialog comes into play, so a later
            // mismatch belongs to the form.
            ASSERT_EQ(before, pattern | 0x010);
            TFormPtr<TOptionsForm> form = CreateForm<TOptionsForm>(nullptr);
            ASSERT_TRUE(form);
            for (std::size_t i = 0; i < std::size(Boxes); ++i)
                EXPECT_EQ(((*form).*(Boxes[i].Box)).Checked(), bool((before >> i) & 1)) << Boxes[i].Name;
            EXPECT_FALSE(form->btnOk.Enabled()) << "nothing changed yet";
            Click((*form).*(Boxes[changed].Box));
            EXPECT_TRUE(form->btnOk.Enabled());
            form->Apply();
            // The exclusive or flips the clicked bit alone: from 0x0B5, a click on CloseOnApply
            // (bit 3) must give 0x0BD. Any other option touched by Apply would show up as a
            // further bit.
            EXPECT_EQ(ReadAll(), before ^ (1u << changed));
        }
    }
}

TEST_F(OptionsFormTest, OkFollowsTheDifferencesAndTheTrayBoxesFollowShowTrayIcon)
{
    SetAll(0x0F0); // tray on, close, minimize and start to tray on
    TFormPtr<TOptionsForm> form = CreateForm<TOptionsForm>(nullptr);
    EXPECT_FALSE(form->btnOk.Enabled());
    Click(form->chkCloseOnApply);
    EXPECT_TRUE(form->btnOk.Enabled());
    Click(form->chkCloseOnApply);
    EXPECT_FALSE(form->btnOk.Enabled()) << "ticked and unticked again";

    Click(form->chkShowTrayIcon);
    for (TCheckBox* box : {&form->chkCloseToTray, &form->chkMinimizeToTray, &form->chkStartToTray}) {
        EXPECT_FALSE(box->Enabled());
        EXPECT_TRUE(box->Checked()) << "the tick stays";
    }
    EXPECT_TRUE(form->btnOk.Enabled());
    // Setting up the options may have recorded calls already; only those made by Apply count here.
    TrayCalls.clear();
    form->Apply();
    EXPECT_EQ(TrayCalls, std::vector<bool>{false}) << "the icon goes at once";
    EXPECT_FALSE(Options->ShowTrayIcon());
    EXPECT_TRUE(Options->CloseToTray()) << "a disabled box still gives its tick";

    // A new form reads the options just stored. The tray icon is off now, so the dependent boxes
    // are disabled from the start and not only after a click.
    form = CreateForm<TOptionsForm>(nullptr);
    EXPECT_FALSE(form->chkCloseToTray.Enabled());
    Click(form->chkShowTrayIcon);
    EXPECT_TRUE(form->chkCloseToTray.Enabled());
}

TEST_F(OptionsFormTest, TheMonitorSwitchActsAtOnce)
{
    SetAll(0x000);
    // Emptied after SetAll, so the final comparison holds exactly one call for each of the two
    // Apply calls, with the new value each time.
    MonitorCalls.clear();
    TFormPtr<TOptionsForm> form = CreateForm<TOptionsForm>(nullptr);
    Click(form->chkMonitorRegistry);
    form->Apply();
    form = CreateForm<TOptionsForm>(nullptr);
    Click(form->chkMonitorRegistry);
    form->Apply();
    EXPECT_EQ(MonitorCalls, (std::vector<bool>{true, false}));
}

TEST_F(OptionsFormTest, OneStartupSwitchWritesBothIntoStartupForTheNextStart)
{
    // The splash switch is on in the registry while the record in memory is all zero. Only a
    // dialog that reads the registry can show the tick and keep it when the other switch is
    // written.
    StoreStartup(true, false);
    StartupSettings = {}; // the running instance's record differs from what is stored
    TFormPtr<TOptionsForm> form = CreateForm<TOptionsForm>(nullptr);
    EXPECT_TRUE(form->chkSplashScreen.Checked()) << "read from the registry at opening";
    Click(form->chkMultipleInstances);
    form->Apply();
    const auto stored = ReadRawValue(HKEY_CURRENT_USER, VorlaneKey, L"Startup");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Type, DWORD(REG_BINARY));
    // Two 32-bit ones, low byte first: one switch kept from the registry and the other just
    // clicked. Taken from the cleared record, one of them would be 0.
    EXPECT_EQ(stored->Data, (std::vector<BYTE>{1, 0, 0, 0, 1, 0, 0, 0}));
}

TEST_F(OptionsFormTest, WithoutAChangeNothingIsWritten)
{
    SetAll(0x0F0);
    // The options set up above are saved before the snapshot, so they cannot turn up later as
    // something the dialog wrote.
    Options->Save(false);
    TrayCalls.clear();
    MonitorCalls.clear();
    HKEY key = nullptr;
    RegOpenKeyExW(HKEY_CURRENT_USER, VorlaneKey, 0, KEY_SET_VALUE, &key);
    // With the value gone, even writing back unchanged start-up switches would show as a new value
    // in the comparison.
    RegDeleteValueW(key, L"Startup");
    RegCloseKey(key);
    const auto before = SettingsValues();

    // OK is disabled: Enter does nothing, Escape cancels.
    testsupport::TModalDriver driver(L"TOptionsForm", [](TForm& Form) {
        auto& form = static_cast<TOptionsForm&>(Form);
        testsupport::PressKey(form.chkSplashScreen.Handle(), VK_RETURN);
        // Still mrNone after Enter, so the dialog is open and the Escape that follows is what ends
        // it.
        EXPECT_EQ(form.ModalResult, mrNone);
        testsupport::PressKey(form.chkSplashScreen.Handle(), VK_ESCAPE);
    });
    ShowOptionsDialog(nullptr);
    EXPECT_TRUE(driver.Ran());

    TFormPtr<TOptionsForm> form = CreateForm<TOptionsForm>(nullptr);
    // Apply is called directly here, past the disabled OK button, to show that it compares for
    // itself and leaves unchanged options alone.
    form->Apply();
    EXPECT_EQ(SettingsValues(), before);
    // SetAll left the association off (bit 8 of 0x0F0 is clear), so the key must not appear
    // either.
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, L"Software\\Classes\\.vorpl"));
    EXPECT_TRUE(TrayCalls.empty());
    EXPECT_TRUE(MonitorCalls.empty());
}

TEST_F(OptionsFormTest, OkAppliesTheDialogThroughItsKeyboard)
{
    SetAll(0x000);
    testsupport::TModalDriver driver(L"TOptionsForm", [](TForm& Form) {
        auto& form = static_cast<TOptionsForm&>(Form);
        // The click makes a difference and so enables OK; without it Enter would do nothing, as
        // the test above shows.
        Click(form.chkAssociate);
        testsupport::PressKey(form.chkAssociate.Handle(), VK_RETURN);
    });
    ShowOptionsDialog(nullptr);
    EXPECT_TRUE(driver.Ran());
    // The association must be found in its own store and be reported by Options as well.
    EXPECT_TRUE(AssociationExists(OwnFileName()));
    EXPECT_TRUE(Options->Associated());
}

} // namespace
} // namespace dialogstest
