// Review Changes lists exactly what the save then does: every line's change
// is in the registry afterwards, and every change in the registry has its
// line. The dialog shows those lines and writes nothing.
#include "backupsFixture.h"

#include "backups/formReview.h"
#include "support/modalDriver.h"
#include "support/toolkitSupport.h"

#include <shlwapi.h>

namespace {

const std::wstring Known = StudioPath + L"Known Packages";
const std::wstring Disabled = StudioPath + L"Disabled Packages";

// ReadImage names its roots in short form, so a line's key has to be cut down before the two can
// be compared: HKEY_CURRENT_USER\Software\X becomes HKCU\Software\X. A key under neither root
// comes back unchanged.
std::wstring ShortKey(const std::wstring& Key)
{
    // The lines name keys in full; the image as HKCU\ and HKLM\.
    for (const auto& [full, brief] : {std::pair<std::wstring, std::wstring>{L"HKEY_CURRENT_USER\\", L"HKCU\\"},
                                      std::pair<std::wstring, std::wstring>{L"HKEY_LOCAL_MACHINE\\", L"HKLM\\"}})
        if (Key.starts_with(full))
            return brief + Key.substr(full.size());
    return Key;
}

// Works on its own copy and by length, so the caller's text stays as it was and an empty string is
// fine.
std::wstring Lower(std::wstring Text)
{
    CharLowerBuffW(Text.data(), static_cast<DWORD>(Text.size()));
    return Text;
}

// The image with names lower-cased, as the registry compares them.
std::map<std::wstring, std::pair<DWORD, std::vector<BYTE>>> Folded(const TRegistryImage& Image)
{
    std::map<std::wstring, std::pair<DWORD, std::vector<BYTE>>> values;
    // Names that differ only in case land on one entry. A registry key cannot hold two such
    // values, so nothing is lost by it.
    for (const auto& [name, value] : Image.Values)
        values[Lower(name)] = value;
    return values;
}

class ReviewTest : public BackupsTest {
protected:
    // An installation and a set of changes that give every kind of line.
    void Prepare(TModelHost& Host)
    {
        // Only the model changes here; the registry keeps its contents until SaveToRegistry. Both
        // tests call FillInstallation before they build the host, so that the entries looked up
        // below exist.
        TPlugins& model = Host.Model();
        TPluginGroup& design = model.Groups(pgtDesign);
        design.Enable(Host.Find(pgtDesign, L"C:\\Comps\\Grid.bpl"), false);          // moves to Disabled
        design.Enable(Host.Find(pgtDesign, L"C:\\Comps\\Off.bpl"), true);            // moves to Known
        design.Enable(Host.Find(pgtDesign, L"C:\\Machine\\M.bpl"), true);            // machine entry, switched on
        design.Delete(Host.Find(pgtDesign, L"C:\\Comps\\Dword.bpl"), false);         // removed
        design.Delete(Host.Find(pgtDesign, L"C:\\Machine\\MD.bpl"), false);          // removed parked entry
        model.Groups(pgtExpert).Enable(Host.Find(pgtExpert, L"Wizard"), false);
    }
};

TEST_F(ReviewTest, ListsExactlyWhatTheSaveThenWrites)
{
    FillInstallation();
    TModelHost host;
    Prepare(host);
    TPlugins& model = host.Model();
    // The image and the lines must both be taken before the save: the image is what the lines are
    // measured against, and afterwards there would be nothing pending to list.
    const TRegistryImage before = ReadImage();
    const std::vector<TChangeLine> lines = PendingRegistryChanges(model);
    EXPECT_EQ(ReadImage(), before); // planning writes nothing

    // All four kinds must turn up. Otherwise a branch of the loop below could go unvisited and the
    // test would pass without having checked it.
    std::set<std::wstring> kinds;
    for (const TChangeLine& line : lines)
        kinds.insert(line.Change);
    EXPECT_EQ(kinds, (std::set<std::wstring>{ChangeWrite, ChangeMove, ChangeDelete, ChangeDeleteKey}));

    EXPECT_TRUE(model.SaveToRegistry());
    const TRegistryImage after = ReadImage();
    const auto was = Folded(before);
    const auto now = Folded(after);

    // Every line happened.
    std::set<std::wstring> explained;
    // Each line is checked against the two images, and the values it accounts for go into
    // explained. The loops further down use that set for the opposite direction.
    for (const TChangeLine& line : lines) {
        SCOPED_TRACE(testing::PrintToString(std::string(line.Change.begin(), line.Change.end())));
        // Builds the name under which the folded images hold a value: key, a bar, value name, all
        // in lower case, as in hkcu\...\known packages|c:\comps\grid.bpl.
        const std::wstring value = Lower(ShortKey(line.Key) + L"|" + line.Value);
        if (line.Change == ChangeWrite) {
            ASSERT_TRUE(now.contains(value));
            // The type counts as well as the data. An empty To stands for a REG_SZ of no bytes at
            // all, so it is compared with an empty vector and does not go through TextBytes.
            EXPECT_EQ(now.at(value), std::make_pair(DWORD(REG_SZ), line.To.empty() ? std::vector<BYTE>() : TextBytes(line.To)));
            explained.insert(value);
        } else if (line.Change == ChangeMove) {
            // In a move, To holds the target key and not data; the value keeps its name under the
            // new key.
            const std::wstring target = Lower(ShortKey(line.To) + L"|" + line.Value);
            EXPECT_TRUE(was.contains(value));
            EXPECT_FALSE(now.contains(value));
            explained.insert(value);
            // Moved, unless the parking prunes it afterwards (its own line).
            const bool pruned = std::any_of(lines.begin(), lines.end(), [&](const TChangeLine& other) {
                // A later delete line for the target means the moved value is gone again at the
                // end. Looking for it would then fail, and the delete line itself accounts for the
                // target.
                return other.Change == ChangeDelete && Lower(ShortKey(other.Key) + L"|" + other.Value) == target;
            });
            if (!pruned) {
                // This has to stop the test, because at() in the next line throws for a missing
                // name.
                ASSERT_TRUE(now.contains(target)) << testing::PrintToString(std::string(target.begin(), target.end()));
                EXPECT_EQ(now.at(target), was.at(value));
                explained.insert(target);
            }
        } else if (line.Change == ChangeDelete) {
            EXPECT_FALSE(now.contains(value));
            explained.insert(value);
        } else if (line.Change == ChangeDeleteKey) {
            // Keys are looked up in the unfolded image, so the case must match. Nothing is added
            // to explained: values that vanish with their key still need lines of their own.
            EXPECT_FALSE(after.Keys.contains(ShortKey(line.Key)));
        }
    }
    // Every change has its line.
    for (const auto& [name, value] : now) {
        // A value counts as changed when it is new or when its type or its bytes differ.
        if (!was.contains(name) || was.at(name) != value) {
            EXPECT_TRUE(explained.contains(name)) << testing::PrintToString(std::string(name.begin(), name.end()));
        }
    }
    for (const auto& [name, value] : was) {
        // Values that disappeared are not in now, so the loop above cannot see them.
        if (!now.contains(name)) {
            EXPECT_TRUE(explained.contains(name)) << testing::PrintToString(std::string(name.begin(), name.end()));
        }
    }
    // A value rewritten with what it held is no change and has no line.
    for (const TChangeLine& line : lines)
        EXPECT_NE(Lower(ShortKey(line.Key) + L"|" + line.Value),
                  Lower(L"HKCU\\" + Known + L"\\Delphi|C:\\Comps\\DelphiOnly.bpl"))
            << testing::PrintToString(line.Change + L" " + line.To);
}

// The dialog: the entries the IDE will load differently by name, with the
// writes that make those changes, then folded the writes that change
// nothing it loads; every line is there once unfolded, Copy takes them all,
// and nothing is written.
TEST_F(ReviewTest, TheDialogShowsWhatTheIdeLoadsDifferentlyFirstAndWritesNothing)
{
    FillInstallation();
    TModelHost host;
    Prepare(host);
    const std::vector<TChangeLine> lines = PendingRegistryChanges(host.Model());
    ASSERT_FALSE(lines.empty());
    const TReview review = ReviewOf(host.Model(), host.Model().ListKeys(), lines);
    // The machine entry switched on stays loaded: no change for the IDE.
    EXPECT_EQ(review.Changes.Summary(), L"2 switched off, 1 switched on, 2 removed");
    const TRegistryImage before = ReadImage();
    for (const bool applying : {true, false}) {
        SCOPED_TRACE(applying);
        std::vector<std::wstring> folded, unfolded;
        std::wstring caption, summary, copied;
        std::vector<std::wstring> buttons;
        std::vector<std::wstring> columns;
        testsupport::TModalDriver driver(L"TReviewForm", [&](TForm& Form) {
            auto& form = static_cast<TReviewForm&>(Form);
            folded = form.ShownLines();
            form.ToggleFold();
            unfolded = form.ShownLines();
            caption = form.Caption();
            summary = form.lblSummary.Caption();
            copied = form.CopyText();
            for (TButton* button : {&form.btnApply, &form.btnCancel})
                if (IsWindowVisible(button->Handle()))
                    buttons.push_back(button->Caption());
            for (const TListColumn& column : form.lstChanges.Columns)
                columns.push_back(column.Caption);
            form.ModalResult = applying ? mrOk : mrCancel;
        });
        EXPECT_EQ(ShowReviewDialog(nullptr, review, applying), applying);
        EXPECT_TRUE(driver.Ran());
        EXPECT_EQ(caption, L"Review Changes");
        EXPECT_EQ(summary, L"The IDE will load differently: 2 switched off, 1 switched on, 2 removed.");
        EXPECT_EQ(buttons, applying ? (std::vector<std::wstring>{L"&Apply", L"Cancel"})
                                    : (std::vector<std::wstring>{L"Close"}));
        EXPECT_EQ(columns, (std::vector<std::wstring>{L"Change", L"Key", L"Value", L"To"}));
        // By name first.
        ASSERT_GE(folded.size(), 6u);
        EXPECT_EQ(folded[0], L"Switched off\tDesign Time Packages\tGrid.bpl\t%GRID%\\desc");
        EXPECT_TRUE(folded.back().starts_with(L"[+]\t")) << testing::PrintToString(folded.back());
        EXPECT_EQ(unfolded.size(), review.Changes.Changes.size() + lines.size() + 1);
        for (const TChangeLine& line : lines) {
            const std::wstring row = line.Change + L"\t" + line.Key + L"\t" + line.Value + L"\t" + line.To;
            EXPECT_NE(std::find(unfolded.begin(), unfolded.end(), row), unfolded.end()) << testing::PrintToString(row);
            EXPECT_NE(copied.find(row), std::wstring::npos);
            // Above the fold exactly what changes what the IDE loads.
            const bool above = std::find(folded.begin(), folded.end(), row) != folded.end();
            EXPECT_EQ(above, ChangesWhatTheIdeLoads(line, review.Changes)) << testing::PrintToString(row);
        }
        EXPECT_TRUE(copied.starts_with(summary + L"\r\n"));
    }
    EXPECT_EQ(ReadImage(), before);
    EXPECT_TRUE(host.Model().Changed());
}

} // namespace
