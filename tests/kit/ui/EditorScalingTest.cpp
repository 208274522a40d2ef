/*
 * Tests the editor scaling headless, through ScaledEditor. It covers how a stored scale picks the
 * opening size, how corner drags and host resizes change the scale, how the fit to a display work
 * area is chosen, how preset items are ticked and enabled, and how the delayed save retries after
 * a failed write. The fixture builds an editor against a fresh settings folder and calls
 * scaling->start(), which has to come before the scaling acts on anything. No message loop runs,
 * so each save is driven by hand: sleep past saveDelayMs, then call timerCallback directly.
 */
#include "ScaledEditor.h"
#include "kit/ui/PopupMenuPlacement.h"

#include <gtest/gtest.h>

#include <optional>

using namespace testing_scaling;
using tavoli::EditorScaling;

namespace
{
    // The settings path the scaling stores its size under: key "scale" inside the "ui" object.
    const juce::Identifier ui { "ui" }, scaleKey { "scale" };

    class EditorScalingTest : public ::testing::Test
    {
    protected:
        // Replaces any earlier editor and starts its scaling at once. The old editor is destroyed
        // while the new one is assigned, so its pending write goes to whatever folder is current
        // at that moment; the corner-drag test resets the editor before changing the folder for
        // that reason.
        ScaledEditor& open (EditorScaling::Options options = ScaledEditor::productOptions())
        {
            editor = std::make_unique<ScaledEditor> (processor, folder, options);
            editor->scaling->start();
            return *editor;
        }

        EditorScaling& scaling()   { return *editor->scaling; }

        /** What the settings file holds for "scale" once the save delay has passed. */
        juce::var storedAfterTheSaveDelay()
        {
            juce::Thread::sleep (EditorScaling::saveDelayMs + 10);
            scaling().timerCallback();
            return stored();
        }

        // Reads the value straight from the settings file; it is void while nothing has been
        // written.
        juce::var stored() const
        {
            return tavoli::settings::getValue (tavoli::SettingsKey (folder), ui, scaleKey);
        }

        juce::String folder = freshSettingsFolder();
        NullProcessor processor;
        std::unique_ptr<ScaledEditor> editor;
    };

    // A copy of one top-level item, so that tests can compare whole rows of id, text, enabled and
    // ticked.
    struct MenuItem
    {
        int id;
        juce::String text;
        bool enabled, ticked;
    };

    // The iterator walks the top-level items in order, including any headers or separators the
    // menu holds.
    std::vector<MenuItem> itemsOf (const juce::PopupMenu& menu)
    {
        std::vector<MenuItem> items;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            items.push_back ({ item.itemID, item.text, item.isEnabled, item.isTicked });
        }

        return items;
    }

    // Builds a new menu from the current scale, so it shows the ticks the next opening of the menu
    // would show.
    std::vector<int> tickedIds (const EditorScaling& scaling)
    {
        juce::PopupMenu menu;
        scaling.addScaleItems (menu);

        std::vector<int> ids;
        for (const auto& item : itemsOf (menu))
            if (item.ticked)
                ids.push_back (item.id);

        return ids;
    }
}

// Each row writes {"ui":{"scale":X}} with its JSON in place of X, or writes no file at all. The
// rows show that values at or below zero, strings and values above the largest size all open at
// 1.0. Positive values below the smallest size open at 0.5 instead. For example "0.3" gives 460 ×
// 0.5 = 230 by 378 × 0.5 = 189, shown as "UI 50%".
TEST_F (EditorScalingTest, StoredScaleDecidesTheOpeningSizeAndOpeningWritesNothing)
{
    struct Row
    {
        const char* name;
        const char* storedJson;   // null: no file at all
        double scale;
        const char* text;
    };

    // Headless there is no display, so a missing scale fits to the default.
    const Row rows[]
    {
        { "absent, fitted to the default",    nullptr,  1.0, "UI 100%" },
        { "zero is no size",                  "0",      1.0, "UI 100%" },
        { "negative is no size",              "-1",     1.0, "UI 100%" },
        { "below the smallest size",          "0.3",    0.5, "UI 50%" },
        { "above the largest size",           "3.0",    1.0, "UI 100%" },
        { "far above the largest size",       "1e9",    1.0, "UI 100%" },
        { "tiny but positive",                "1e-300", 0.5, "UI 50%" },
        { "a string is no number",            "\"abc\"", 1.0, "UI 100%" },
        { "a preset",                         "1.5",    1.5, "UI 150%" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);

        const auto rowFolder = freshSettingsFolder();
        const auto file = settingsFileOf (rowFolder);
        // The text is built in every row but is written only when the row has JSON. It is also the
        // exact content the file must still hold after the save delay.
        const auto text = juce::String ("{\"ui\":{\"scale\":") + (row.storedJson != nullptr ? row.storedJson : "") + "}}";

        if (row.storedJson != nullptr)
            writeSettingsText (rowFolder, text);

        // A local editor instead of the fixture's, so each row opens once against its own folder.
        ScaledEditor e (processor, rowFolder);
        e.scaling->start();

        EXPECT_DOUBLE_EQ (e.scaling->scale, row.scale);
        EXPECT_EQ (e.scaling->getButtonText(), row.text);
        EXPECT_EQ (e.getWidth(), juce::roundToInt (460 * row.scale));
        EXPECT_EQ (e.getHeight(), juce::roundToInt (378 * row.scale));
        // A file that exists counts as a stored scale even when its value was rejected and the
        // default used.
        EXPECT_EQ (e.scaling->hasStoredScale, row.storedJson != nullptr);

        // Gives the scaling every chance to save. The file must keep its text byte for byte,
        // because opening at a stored size is no choice to store.
        juce::Thread::sleep (EditorScaling::saveDelayMs + 10);
        e.scaling->timerCallback();

        if (row.storedJson == nullptr)
            EXPECT_FALSE (file.exists()) << "a fitted scale is never written";
        else
            EXPECT_EQ (file.loadFileAsString(), text) << "opening at a stored size is no new choice";
    }
}

// Each drag keeps the 460:378 aspect. A 600 wide drag gives a height of round(600 × 378 / 460) =
// round(493.04) = 493 and a scale of 600/460 ≈ 1.304, which the button shows rounded as "UI 130%".
// Drags outside the limits clamp: 2000 becomes 920 × 756 at 2.0, while 100 and 0 become 230 × 189
// at 0.5. Every drag is stored, the clamped ones included.
TEST_F (EditorScalingTest, CornerDragsFollowTheAspectWithinTheLimitsAndAreStored)
{
    struct Row
    {
        const char* name;
        int width;
        double scale;
        int height;
        const char* text;
    };

    const Row rows[]
    {
        { "between presets",         600, 600.0 / 460.0, 493, "UI 130%" },
        { "beyond the largest size", 2000, 2.0,          756, "UI 200%" },
        { "below the smallest size", 100, 0.5,           189, "UI 50%" },
        { "to nothing",              0,   0.5,           189, "UI 50%" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // The old editor goes before the folder changes, so its own pending write cannot land in
        // the new row's folder.
        editor.reset();
        folder = freshSettingsFolder();
        auto& e = open();

        // The requested height follows the aspect, so only the width limits decide each row.
        e.dragCornerTo (row.width, juce::roundToInt (row.width * 378.0 / 460.0));

        EXPECT_DOUBLE_EQ (scaling().scale, row.scale);
        EXPECT_EQ (e.getWidth(), juce::roundToInt (460 * row.scale));
        EXPECT_EQ (e.getHeight(), row.height);
        EXPECT_EQ (scaling().getButtonText(), row.text);

        // The limits are the logical size at scales 0.5 and 2.0: 460 × 0.5 = 230 and 378 × 2.0 =
        // 756.
        EXPECT_EQ (e.constrainer.getMinimumWidth(), 230);
        EXPECT_EQ (e.constrainer.getMinimumHeight(), 189);
        EXPECT_EQ (e.constrainer.getMaximumWidth(), 920);
        EXPECT_EQ (e.constrainer.getMaximumHeight(), 756);
        EXPECT_DOUBLE_EQ (e.constrainer.getFixedAspectRatio(), 460.0 / 378.0);

        const auto saved = storedAfterTheSaveDelay();
        ASSERT_TRUE (saved.isDouble());
        EXPECT_DOUBLE_EQ ((double) saved, row.scale);
    }
}

TEST_F (EditorScalingTest, HostAndDisplayResizesAreAppliedButNotStored)
{
    // The editor opens at 690 = 460 × 1.5 from the stored value.
    writeSettingsText (folder, "{\"ui\":{\"scale\":1.5}}");
    auto& e = open();
    ASSERT_EQ (e.getWidth(), 690);

    // A plain setSize, with no resizeStart on the constrainer, counts as a host resize. It changes
    // the scale to 600/460 but leaves the stored 1.5 alone.
    e.setSize (600, 493);   // the host's own resize, no corner drag

    EXPECT_DOUBLE_EQ (scaling().scale, 600.0 / 460.0);
    EXPECT_EQ (scaling().getButtonText(), "UI 130%");
    EXPECT_DOUBLE_EQ ((double) storedAfterTheSaveDelay(), 1.5);

    // A user's choice made before a host resize is what gets stored.
    scaling().onMenuResult (1115);
    e.setSize (920, 756);
    EXPECT_DOUBLE_EQ (scaling().scale, 2.0);
    EXPECT_DOUBLE_EQ ((double) storedAfterTheSaveDelay(), 1.15);

    // The window's late echo of an earlier size, arriving while the corner is still held, is
    // followed but is not the user's choice: the size the drag set is.
    e.constrainer.resizeStart();
    e.constrainer.setBoundsForComponent (&e, e.getBounds().withSize (600, 493), false, false, true, true);
    e.setSize (582, 478);
    EXPECT_DOUBLE_EQ (scaling().scale, 582.0 / 460.0);
    e.constrainer.resizeEnd();
    e.setSize (600, 493);
    EXPECT_DOUBLE_EQ ((double) storedAfterTheSaveDelay(), 600.0 / 460.0);
}

// A zero width, a zero height or both is ignored by the scaling. The editor keeps whatever size
// the host set, the scale stays 1.5, nothing new is stored, and the next real size, 690 × 567,
// maps back to 1.5.
TEST_F (EditorScalingTest, AnEmptySizeFromTheHostKeepsTheScaleAndTheStoredSize)
{
    writeSettingsText (folder, "{\"ui\":{\"scale\":1.5}}");
    auto& e = open();

    for (auto size : { juce::Point<int> (0, 0), juce::Point<int> (0, 567), juce::Point<int> (690, 0) })
    {
        SCOPED_TRACE (size.toString());

        e.setSize (size.x, size.y);

        EXPECT_DOUBLE_EQ (scaling().scale, 1.5);
        EXPECT_EQ (scaling().getButtonText(), "UI 150%");
        EXPECT_EQ (e.getBounds().getWidth(), size.x) << "the host's size is left alone";
    }

    EXPECT_DOUBLE_EQ ((double) storedAfterTheSaveDelay(), 1.5);

    e.setSize (690, 567);
    EXPECT_DOUBLE_EQ (scaling().scale, 1.5);
}

// A host that grants 1000 × 822 when 200% asks for 920 × 756 keeps its width, but the scale is
// held at 2.0 rather than 1000/460 ≈ 2.17. So the stored value is one the next opening accepts.
TEST_F (EditorScalingTest, AHostGrantingMoreThanTheLargestSizeLeavesAScaleWithinTheLimits)
{
    auto& e = open();
    e.grantedSize = { 1000, 822 };

    scaling().onMenuResult (1200);

    EXPECT_EQ (e.getWidth(), 1000);
    EXPECT_DOUBLE_EQ (scaling().scale, 2.0);
    EXPECT_EQ (scaling().getButtonText(), "UI 200%");

    const auto saved = storedAfterTheSaveDelay();
    ASSERT_TRUE (saved.isDouble());
    EXPECT_DOUBLE_EQ ((double) saved, 2.0);

    // The next opening takes the stored size as valid.
    editor.reset();
    auto& reopened = open();
    EXPECT_DOUBLE_EQ (reopened.scaling->scale, 2.0);
}

// The rows show that the default 460 × 378 at 1.0 needs a work area of at least 492 × 450, that is
// 32 wider and 72 taller. At 90% the logical size is 414 × 340.2, which fits in 446 × 413. At 75%
// it is 345 × 283.5, which fits in 377 × 356 wherever the area starts. When even 75% misses, the
// result is the smallest scale, 0.5. An empty area, or one smaller than the margins, keeps the
// default 1.0.
TEST (EditorScalingFit, LargestPresetUpToTheDefaultThatFitsTheDisplay)
{
    struct Row
    {
        const char* name;
        juce::Rectangle<int> userArea;
        double scale;
    };

    const Row rows[]
    {
        { "laptop work area",                 { 0, 0, 1366, 728 }, 1.0 },
        { "short work area",                  { 0, 0, 1024, 420 }, 0.9 },
        { "exactly the default with margins", { 0, 0, 492, 450 },  1.0 },
        { "a pixel too narrow",               { 0, 0, 491, 450 },  0.9 },
        { "a pixel too short",                { 0, 0, 492, 449 },  0.9 },
        { "90% just fits",                    { 0, 0, 446, 413 },  0.9 },
        { "90% a pixel too narrow",           { 0, 0, 445, 413 },  0.75 },
        { "75% just fits",                    { 100, 50, 377, 356 }, 0.75 },
        { "nothing fits",                     { 0, 0, 376, 356 },  0.5 },
        { "no display",                       {},                  1.0 },
        { "a user area smaller than margins", { 0, 0, 30, 70 },    1.0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        EXPECT_DOUBLE_EQ (EditorScaling::fitScale (ScaledEditor::productOptions(), 460, 378, row.userArea), row.scale);
    }

    // Here the default of 1.5 lies above a maxScale of 1.2, so even on a 2000 × 2000 area the fit
    // stops at the limit.
    auto narrow = ScaledEditor::productOptions();
    narrow.defaultScale = 1.5;
    narrow.maxScale = 1.2;
    EXPECT_DOUBLE_EQ (EditorScaling::fitScale (narrow, 460, 378, { 0, 0, 2000, 2000 }), 1.2) << "target within the limits";
}

TEST_F (EditorScalingTest, PresetItemsTickTheCurrentSizeWithinHalfAPixel)
{
    // With limits of 0.8 to 1.6, the presets at 75%, 175% and 200% fall outside and show disabled
    // but still listed. Each id is 1000 plus the percentage.
    auto options = ScaledEditor::productOptions();
    options.minScale = 0.8;
    options.maxScale = 1.6;
    open (options);

    juce::PopupMenu menu;
    scaling().addScaleItems (menu);
    const auto items = itemsOf (menu);

    const std::vector<MenuItem> expected
    {
        { 1075, "75%", false, false }, { 1090, "90%", true, false }, { 1100, "100%", true, true },
        { 1115, "115%", true, false }, { 1125, "125%", true, false }, { 1150, "150%", true, false },
        { 1175, "175%", false, false }, { 1200, "200%", false, false },
    };

    ASSERT_EQ (items.size(), expected.size());

    for (size_t i = 0; i < items.size(); ++i)
    {
        SCOPED_TRACE (expected[i].text);
        EXPECT_EQ (items[i].id, expected[i].id);
        EXPECT_EQ (items[i].text, expected[i].text);
        EXPECT_EQ (items[i].enabled, expected[i].enabled);
        EXPECT_EQ (items[i].ticked, expected[i].ticked);
    }

    // A preset is ticked when the scale lies within half a pixel of it at the 460 logical width.
    // 0.5/460 either side of 1.0 still ticks 100%, while 0.6/460 ticks nothing, and so does a
    // scale between presets.
    struct Row { const char* name; double scale; std::vector<int> ticked; };
    const Row rows[]
    {
        { "a preset",                      1.15,                     { 1115 } },
        { "within half a pixel above",     1.0 + 0.5 / 460.0,        { 1100 } },
        { "within half a pixel below",     1.0 - 0.5 / 460.0,        { 1100 } },
        { "beyond half a pixel",           1.0 + 0.6 / 460.0,        {} },
        { "between presets",               600.0 / 460.0,            {} },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        scaling().scale = row.scale;
        EXPECT_EQ (tickedIds (scaling()), row.ticked);
    }
}

// With minScale 0.8, only ids of enabled presets change the scale. A dismissal (0), the disabled
// 1075, an id that is no preset (1116) and another menu's id (2001) all leave it as it was. The
// last choice, 1200, gives a width of 920 and a stored 2.0.
TEST_F (EditorScalingTest, MenuResultsChooseOnlyEnabledPresets)
{
    auto options = ScaledEditor::productOptions();
    options.minScale = 0.8;
    open (options);

    struct Row { const char* name; int result; double scale; };
    const Row rows[]
    {
        { "a preset",                  1115, 1.15 },
        { "dismissed",                 0,    1.15 },
        { "a disabled preset",         1075, 1.15 },
        { "no preset's id",            1116, 1.15 },
        { "the largest",               1200, 2.0 },
        { "another menu's item",       2001, 2.0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        scaling().onMenuResult (row.result);
        EXPECT_DOUBLE_EQ (scaling().scale, row.scale);
    }

    EXPECT_EQ (editor->getWidth(), 920);
    EXPECT_DOUBLE_EQ ((double) storedAfterTheSaveDelay(), 2.0);
}

// The 125% choice is not written on a tick that comes before the delay has passed.
TEST_F (EditorScalingTest, SaveWaitsForTheDelayAndAFailedWriteIsRetriedOnTheNextTick)
{
    open();
    scaling().onMenuResult (1125);

    scaling().timerCallback();
    EXPECT_TRUE (stored().isVoid()) << "written before the delay";

    // A file where the settings folder should be makes every write fail.
    const auto settingsFolder = settingsFileOf (folder).getParentDirectory();
    settingsFolder.getParentDirectory().createDirectory();
    ASSERT_TRUE (settingsFolder.replaceWithText ("in the way"));

    juce::Thread::sleep (EditorScaling::saveDelayMs + 10);
    scaling().timerCallback();
    EXPECT_TRUE (stored().isVoid());
    EXPECT_TRUE (scaling().hasStoredScale);

    // Once the file is removed, the very next tick writes 1.25 without waiting a second delay.
    ASSERT_TRUE (settingsFolder.deleteFile());
    scaling().timerCallback();
    EXPECT_DOUBLE_EQ ((double) stored(), 1.25);
}

// Destroying the editor 100 ms after the 175% choice still leaves 1.75 in the file, so a pending
// change is flushed when the editor closes.
TEST_F (EditorScalingTest, ClosingSoonAfterAChangeStillWritesIt)
{
    open();
    scaling().onMenuResult (1175);
    juce::Thread::sleep (100);

    editor.reset();

    EXPECT_DOUBLE_EQ ((double) stored(), 1.75);
}

// Without start(), setScale and menu results are ignored. The scale stays 1.0, the button shows no
// text, the host's 300 width is kept, and closing writes no file.
TEST_F (EditorScalingTest, NothingChangesBeforeTheStart)
{
    editor = std::make_unique<ScaledEditor> (processor, folder);
    editor->setSize (300, 200);

    scaling().setScale (1.5);
    scaling().onMenuResult (1150);

    EXPECT_FALSE (scaling().ready);
    EXPECT_DOUBLE_EQ (scaling().scale, 1.0);
    EXPECT_EQ (scaling().getButtonText(), "");
    EXPECT_EQ (editor->getWidth(), 300);

    editor.reset();
    EXPECT_FALSE (settingsFileOf (folder).exists());
}

TEST_F (EditorScalingTest, ThePresetPopUpTakesTheButtonsColoursAndOpensInTheHost)
{
    // Copies of what the launcher was given, so the test can inspect the options and answer with
    // its own result.
    struct ShownMenu
    {
        juce::PopupMenu menu;
        juce::PopupMenu::Options options;
        std::function<void (int)> done;
    };

    std::optional<ShownMenu> shown;
    // The replacement launcher records the menu instead of showing one. The ScopeGuard restores
    // the default launcher when the test ends, including when an ASSERT returns early.
    tavoli::PopupMenuPlacement::setLauncher ([&] (juce::PopupMenu& m, const juce::PopupMenu::Options& o, std::function<void (int)> done)
    {
        shown = ShownMenu { m, o, std::move (done) };
    });
    const auto restoreLauncher = juce::ScopeGuard { [] { tavoli::PopupMenuPlacement::setLauncher ({}); } };

    auto& e = open();
    tavoli::PopupMenuPlacement::Host host;
    // The host is a child of the editor; the options must name it as the pop-up's parent.
    e.addChildComponent (host);
    e.scaling->setBounds (300, 17, 80, 24);

    // Two distinct colours on the button's look-and-feel, which must reappear in the scaling's
    // separate menu look-and-feel. The font height must match as well.
    juce::LookAndFeel_V4 buttonLook;
    buttonLook.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff102030));
    buttonLook.setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xffa0b0c0));
    scaling().setLookAndFeel (&buttonLook);

    scaling().showMenu();
    ASSERT_TRUE (shown.has_value());

    auto* menuLook = &scaling().menuLookAndFeel;
    EXPECT_EQ (menuLook->findColour (juce::PopupMenu::backgroundColourId), juce::Colour (0xff102030));
    EXPECT_EQ (menuLook->findColour (juce::PopupMenu::highlightedTextColourId), juce::Colour (0xffa0b0c0));
    EXPECT_EQ (menuLook->getPopupMenuFont().getHeight(), buttonLook.getPopupMenuFont().getHeight());

    // The options aim the pop-up at the scaling button, place it in the host, use a single column
    // with 24-pixel items, and list only the presets.
    EXPECT_EQ (shown->options.getTargetComponent(), &scaling());
    EXPECT_EQ (shown->options.getParentComponent(), &host);
    EXPECT_EQ (shown->options.getMaximumNumColumns(), 1);
    EXPECT_EQ (shown->options.getStandardItemHeight(), 24);
    EXPECT_EQ (itemsOf (shown->menu).size(), EditorScaling::presets.size());

    // Answering as the pop-up would, with the 150% id, applies 1.5 straight away.
    shown->done (1150);
    EXPECT_DOUBLE_EQ (scaling().scale, 1.5);

    // A result that comes after the button is gone does nothing.
    scaling().showMenu();
    auto done = shown->done;
    shown.reset();   // the pop-up goes with its button, as a real one is dismissed
    scaling().setLookAndFeel (nullptr);
    editor.reset();
    done (1200);

    EXPECT_DOUBLE_EQ ((double) stored(), 1.5);
}
