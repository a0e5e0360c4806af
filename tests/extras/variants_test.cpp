// The stand-in's variants of the tweak files, checked with the system's own
// readers, so that the dialog's tests rest on files that are what they say.
#include "extrasFixture.h"

#include <cstring>

#include "common/unitUtils.h"

using standin::TweakFileVariant;

namespace {

// The defaults are what remains for a file that cannot be read: no version, size 0 and no spots.
struct TFileFacts {
    std::wstring Version;
    DWORD Size = 0;
    std::vector<std::array<uint8_t, 4>> Spots; // the bytes at the file's tweak offsets
};

// Reads the version through GetFileVersion and the rest through a plain file handle. Spots are
// collected in the order of TweakSpots, which the test relies on when it pairs them by index.
TFileFacts Facts(const std::wstring& Path, const wchar_t* FileName)
{
    TFileFacts facts;
    TFileVersion version;
    if (GetFileVersion(Path, version))
        facts.Version = std::to_wstring(version.MajorHi) + L"." + std::to_wstring(version.MajorLo) + L"."
                        + std::to_wstring(version.MinorHi) + L"." + std::to_wstring(version.MinorLo);
    TOwnedFile file(CreateFileW(Path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return facts;
    facts.Size = GetFileSize(file, nullptr);
    for (const standin::TweakSpot& spot : standin::TweakSpots) {
        // The wstring makes this a comparison of text; two plain pointers would compare by
        // address.
        if (std::wstring(spot.FileName) != FileName)
            continue;
        std::array<uint8_t, 4> bytes{};
        DWORD read = 0;
        SetFilePointer(file, static_cast<LONG>(spot.Offset), nullptr, FILE_BEGIN);
        ReadFile(file, bytes.data(), 4, &read, nullptr);
        facts.Spots.push_back(bytes);
    }
    return facts;
}

// Built-in arrays do not compare by content with ==, so the catalogue's bytes are copied into a
// type that EXPECT_EQ can compare.
std::array<uint8_t, 4> Bytes(const uint8_t (&Source)[4])
{
    std::array<uint8_t, 4> bytes{};
    std::memcpy(bytes.data(), Source, 4);
    return bytes;
}

// Goes through 30 cases, six files times five variants. Each case lays the file out again, so
// nothing carries over from the variant before.
TEST_F(ExtrasTest, StandInVariantsDifferFromTheCatalogueInExactlyOneRespect)
{
    const TweakFileVariant variants[] = {TweakFileVariant::Catalogue, TweakFileVariant::Patched,
                                         TweakFileVariant::OtherSize, TweakFileVariant::OtherVersion,
                                         TweakFileVariant::OtherBytes};
    for (int file = 0; file < 6; ++file) {
        const standin::TweakFileInfo& info = standin::TweakFiles[file];
        for (TweakFileVariant variant : variants) {
            SCOPED_TRACE(testing::PrintToString(std::wstring(info.FileName)) + " variant "
                         + std::to_string(static_cast<int>(variant)));
            WriteTweakFile(file, variant);
            const TFileFacts facts = Facts(TweakFilePath(file), info.FileName);
            // Comparing two truths checks both directions: the version must match for four
            // variants and must differ for OtherVersion.
            EXPECT_EQ(facts.Version == info.Version, variant != TweakFileVariant::OtherVersion);
            // An unreadable version would also count as different, so it must be shown to exist.
            EXPECT_FALSE(facts.Version.empty());
            EXPECT_EQ(facts.Size, info.Size + (variant == TweakFileVariant::OtherSize ? 1 : 0));
            // Counts only this file's spots, not the position in the whole catalogue.
            int index = 0;
            for (const standin::TweakSpot& spot : standin::TweakSpots) {
                if (std::wstring(spot.FileName) != info.FileName)
                    continue;
                std::array<uint8_t, 4> expected = Bytes(spot.OldBytes);
                if (variant == TweakFileVariant::Patched)
                    expected = Bytes(spot.NewBytes);
                else if (variant == TweakFileVariant::OtherBytes && index == 0)
                    expected = {0xCC, 0xCC, 0xCC, 0xCC};
                // Stops before indexing past the end, for instance when the file could not be
                // opened and Spots is empty.
                ASSERT_LT(index, static_cast<int>(facts.Spots.size()));
                EXPECT_EQ(facts.Spots[index], expected) << "offset " << spot.Offset;
                ++index;
            }
        }
    }
}

} // namespace
