// The main window's life: the after-create message, the stored size and
// column width, session end, the Extras button's hook.
#include "mainformFixture.h"

#include "plugins/unitPlugins.h"
#include "settings/unitOptions.h"
#include "startup/unitStartup.h"
#include "support/toolkitSupport.h"
#include "toolkit/tkApplication.h"

using standin::PluginList;

namespace {

using LifecycleTest = MainFormTest;

TEST_F(LifecycleTest, TheAfterCreateMessageEndsTheSplashAndStartsTheMonitor)
{
    // The hooks write into one list, so the order across them is checked and not just that each
    // was called.
    std::vector<std::string> calls;
    MainFormHooks.CreateObjects = [&] { calls.push_back("create"); };
    MainFormHooks.HideSplash = [&] { calls.push_back("splash"); };
    MainFormHooks.StartRegistryMonitor = [&] { calls.push_back("monitor"); };
    MainFormHooks.FreeObjects = [&] { calls.push_back("free"); };
    TFormPtr<TMainForm> form = CreateForm<TMainForm>();
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->Created()) << "posted, handled by the message loop";
    EXPECT_EQ(calls, std::vector<std::string>{"create"});
    EXPECT_EQ(MainForm, form.get());
    EXPECT_TRUE(IsProgramWindow(form->Handle()));
    // Only pumping delivers the posted message, so the splash and monitor calls appear after it
    // and not during creation.
    form->Show();
    testsupport::Pump();
    EXPECT_TRUE(form->Created());
    EXPECT_EQ(calls, (std::vector<std::string>{"create", "splash", "monitor"}));
    form.reset();
    EXPECT_EQ(calls.back(), "free");
    EXPECT_EQ(MainForm, nullptr);
    EXPECT_EQ(Plugins, nullptr);
}

TEST_F(LifecycleTest, TheWindowStoresItsSizeAndColumnWidthAndOpensWithThem)
{
    CreateMainForm();
    SetClientSize(900, 600);
    Form().lstPlugins.SetColumnWidth(0, 321);
    // What is stored is the outer window size, not the client size set above. It has to be read
    // now, as the handle is gone after the form is destroyed.
    RECT window{};
    GetWindowRect(Form().Handle(), &window);
    DestroyMainForm();
    EXPECT_EQ(Options->MainFormWidth(), window.right - window.left);
    EXPECT_EQ(Options->MainFormHeight(), window.bottom - window.top);
    EXPECT_FALSE(Options->MainFormMaximized());
    EXPECT_EQ(Options->DescriptionColumnWidth(), 321);
    ASSERT_TRUE(Options->ValidFormPosition());

    CreateMainForm();
    EXPECT_EQ(Form().ClientWidth(), 900);
    EXPECT_EQ(Form().ClientHeight(), 600);
    // The bound below is 900 less two margins of 10, less 321, less 40 pixels left for borders and
    // the like: more than 519.
    EXPECT_EQ(Form().lstPlugins.ColumnWidth(0), 321);
    // The File Name column fills the rest.
    EXPECT_GT(Form().lstPlugins.ColumnWidth(1), 900 - 20 - 321 - 40);
}

TEST_F(LifecycleTest, AtSessionEndTheWindowClosesInsteadOfHidingToTheTray)
{
    CreateMainForm();
    // Both options are on, so an ordinary Close hides the window and posts no quit.
    Options->SetShowTrayIcon(true);
    Options->SetCloseToTray(true);
    Application.MainForm = &Form();
    Form().Close();
    EXPECT_FALSE(QuitPosted());
    EXPECT_FALSE(IsWindowVisible(Form().Handle()));

    // The first Close hid the window, so it is shown again. The session message sets the Shutdown
    // state, and with the options unchanged the same Close now ends the program.
    Form().Show();
    SendMessageW(Form().Handle(), WM_QUERYENDSESSION, 0, 0);
    EXPECT_TRUE(Form().Shutdown());
    Form().Close();
    EXPECT_TRUE(QuitPosted());
}

TEST_F(LifecycleTest, ExtrasIsLaidOutAndItsDialogRefreshesTheButtonsOnOk)
{
    bool pending = false;
    // Captured by reference, so setting pending later changes the answer without a new hook.
    MainFormHooks.ExtrasPending = [&] { return pending; };
    CreateMainForm();
    EXPECT_TRUE(Form().btnExtras.Visible());
    EXPECT_TRUE(Form().btnExtras.Enabled());
    Form().btnExtras.Click(); // no dialog yet: nothing happens
    EXPECT_FALSE(Form().btnOk.Enabled());
    // Returning true stands for the dialog's OK. The refresh then asks ExtrasPending, and OK
    // becomes enabled although no plugin was changed.
    MainFormHooks.ShowExtras = [&] {
        pending = true;
        return true;
    };
    Form().btnExtras.Click();
    EXPECT_TRUE(Form().btnOk.Enabled());
}

} // namespace
