/*
 * Tests the plugin editor through a harness that owns a processor, opens the editor and feeds it
 * MIDI with holdNotes, restrike and play. All controls sit in a content wrapper laid out at a
 * logical 460 by 378 and scaled by a transform when the window grows; only the resize grip lies
 * beside it. The tests check the hierarchy and z-order, fonts, fixed and text-dependent layout,
 * and the status line and pulse that each timerCallback updates. They also cover the parameter
 * binding, theme contrast, painted pixels at 1x and 2x, and focus rings. Some tests write PNGs
 * into SOSTRA_SCREENSHOT_DIR.
 */
#include "EditorHarness.h"
#include "kit/ui/ColourMeasures.h"
#include "kit/ui/DisplayMenu.h"
#include "kit/ui/EditorScaling.h"
#include "kit/ui/HelpDialog.h"
#include "kit/ui/KeyboardFocusMarker.h"
#include "kit/ui/OpenGLRendering.h"
#include "kit/ui/SupportDialog.h"
#include "kit/ui/ThemeMenu.h"
#include "kit/ui/WelcomeDialog.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Palette.h"
#include "support/MessagePump.h"
#include "support/Pixels.h"

#include <gtest/gtest.h>

using namespace testing_editor;
using namespace tavoli::theme;

namespace
{
    const juce::String titleText ("Between clip and instrument");
    const juce::String descriptionText ("Draw notes to the end of a looping clip. Sostra keeps them sounding when the loop restarts.");

    juce::Rectangle<int> bounds (juce::Component& c)   { return c.getBounds(); }

    // The status label is found by its text, either the idle text or a count ending in " held", so
    // the lookup works in both states.
    juce::Label* findStatus (juce::Component& root)
    {
        return find<juce::Label> (root, [] (juce::Label& l)
        {
            return l.getText() == "Waiting for notes" || l.getText().endsWith (" held");
        });
    }

    class TenuvoEditorTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Each test starts on theme selection {0, 0} with a freshly opened editor.
            apply ({ 0, 0 }, true);
            harness.openEditor();
        }

        TenuvoEditor& editor()   { return *harness.editor; }

        juce::Component& wrapper()
        {
            return *find<TenuvoEditor::ContentWrapper> (editor());
        }

        juce::Label& label (const juce::String& text)   { return *findLabel (editor(), text); }
        juce::Button& button (const juce::String& name) { return *findButton (editor(), name); }
        juce::Label& statusLabel()                      { return *findStatus (editor()); }
        TenuvoEditor::UpdateNoticeButton& notice()      { return *find<TenuvoEditor::UpdateNoticeButton> (editor()); }
        NoteSpiral& spiral()                            { return *find<NoteSpiral> (editor()); }

        Harness harness;
    };

}

TEST_F (TenuvoEditorTest, EveryControlLivesInTheContentWrapperAndOnlyTheGripInWindowPixels)
{
    auto& content = wrapper();
    // Exactly two children: the wrapper at index 0 and the grip at index 1, so the grip is painted
    // above the content.
    ASSERT_EQ (editor().getNumChildComponents(), 2);
    EXPECT_EQ (editor().getChildComponent (0), &content);
    EXPECT_EQ (editor().getChildComponent (1), editor().getScaleCorner()) << "the grip above the content";
    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (0, 0, 460, 378));
    EXPECT_EQ (editor().getWidth(), 460);
    EXPECT_EQ (editor().getHeight(), 378);
    // The 18 by 18 grip fills the bottom-right corner: 460 - 18 = 442 and 378 - 18 = 360.
    EXPECT_EQ (editor().getScaleCorner()->getBounds(), juce::Rectangle<int> (442, 360, 18, 18));

    auto* display = editor().getDisplayMenu();
    ASSERT_NE (display, nullptr);

    struct Row { const char* what; juce::Component* component; bool visible; };
    // The order of these rows matters: rows[0] is the brand title and rows[10] is Re-arm Notes,
    // and both are used by index below.
    const Row rows[]
    {
        { "brand title", find<tavoli::BrandTitle> (editor()), true },
        { "spiral", find<NoteSpiral> (editor()), true },
        { "title", findLabel (editor(), titleText), true },
        { "description", findLabel (editor(), descriptionText), true },
        { "status", findLabel (editor(), "Waiting for notes"), true },
        { "update notice", find<TenuvoEditor::UpdateNoticeButton> (editor()), false },
        { "help button", findButton (editor(), "?"), true },
        { "Enabled", findButton (editor(), "Enabled"), true },
        { "hint", findLabel (editor(), "Preset change missed a note?"), true },
        { "hint detail", findLabel (editor(), "Use Re-arm Notes on the next loop."), true },
        { "Re-arm Notes", findButton (editor(), "Re-arm Notes"), true },
        { "help panel", editor().getHelpDialog(), false },
        { "support form", editor().getSupportDialog(), false },
        { "welcome card", editor().getWelcomeDialog(), false },
        { "scaling button", editor().getEditorScaling(), false },
        { "renderer button", editor().getOpenGLRendering(), false },
        { "theme menu", editor().getThemeMenu(), false },
        { "Display", display, true },
        { "Theme", &display->getThemeButton(), true },
        { "pop-up host", &editor().getPopupHost(), true },
        { "tooltip window", &editor().getTooltipWindow(), false },
    };

    for (const auto& row : rows)
    {
        ASSERT_NE (row.component, nullptr) << row.what;
        EXPECT_EQ (row.component->getParentComponent(), &content) << row.what;
        EXPECT_EQ (row.component->isVisible(), row.visible) << row.what;
    }

    // Matching the table size means the wrapper holds no child the table leaves out.
    EXPECT_EQ (content.getNumChildComponents(), (int) std::size (rows));

    // The core controls moved in the reverse of the order they were added: the brand title
    // above "Re-arm Notes", the dialogs at the bottom until they open.
    EXPECT_GT (content.getIndexOfChildComponent (rows[0].component), content.getIndexOfChildComponent (rows[10].component));
    // The welcome dialog is child 0, the bottom of the z-order, while it is hidden.
    EXPECT_EQ (content.getChildComponent (0), static_cast<juce::Component*> (editor().getWelcomeDialog()));

    // The pop-up host lies above everything but the tooltip window, takes no clicks itself and
    // lets its menus take them.
    auto& host = editor().getPopupHost();
    EXPECT_TRUE (host.isAlwaysOnTop());
    // Both flags start opposite to the expected result, so the checks fail if
    // getInterceptsMouseClicks leaves them unchanged.
    bool clicksSelf = true, clicksChildren = false;
    host.getInterceptsMouseClicks (clicksSelf, clicksChildren);
    EXPECT_FALSE (clicksSelf);
    EXPECT_TRUE (clicksChildren);

    for (auto* child : content.getChildren())
    {
        // Apart from the host and the tooltip window, every child must lie below the host.
        if (child == &host || child == &editor().getTooltipWindow())
            continue;

        EXPECT_LT (content.getIndexOfChildComponent (child), content.getIndexOfChildComponent (&host)) << child->getName();
    }

    EXPECT_EQ (find<tavoli::BrandTitle> (editor())->getName(), "TAVOLI title");
    EXPECT_EQ (button ("Enabled").getButtonText(), "Enabled");
    EXPECT_EQ (button ("Re-arm Notes").getButtonText(), "Re-arm Notes");
    EXPECT_EQ (button ("?").getButtonText(), "?");
    EXPECT_EQ (notice().getButtonText(), "Update available - download");
    // The offText property holds the text the toggle shows when it is off.
    EXPECT_EQ (button ("Enabled").getProperties()["offText"].toString(), "Bypassed");
    EXPECT_TRUE (button ("Enabled").getClickingTogglesState());
    EXPECT_FALSE (button ("Re-arm Notes").getClickingTogglesState());
    EXPECT_EQ (button ("Enabled").getTooltip(), "Turn Sostra on or bypass it; when bypassed, notes pass through unchanged.");
    EXPECT_EQ (button ("Re-arm Notes").getTooltip(), "Release Sostra's held notes so the next loop starts them again.");
    EXPECT_EQ (button ("?").getTooltip(), "Open Sostra help and privacy settings");
    EXPECT_TRUE (notice().getTooltip().isEmpty());
}

TEST_F (TenuvoEditorTest, LabelsCarryTheirFontsAndJustification)
{
    // JUCE's default is read from a fresh Label, so rows can say "unchanged" without a hard-coded
    // number; 1.0 means the title and description never squash their text.
    const auto juceDefaultScale = juce::Label().getMinimumHorizontalScale();

    struct Row { juce::String text; float height; bool bold; juce::Justification justification; float minimumScale; };
    const Row rows[]
    {
        { titleText, 15.0f, true, juce::Justification::topLeft, 1.0f },
        { descriptionText, 13.0f, false, juce::Justification::topLeft, 1.0f },
        { "Waiting for notes", 12.0f, true, juce::Justification::centredLeft, juceDefaultScale },
        { "Preset change missed a note?", 12.0f, true, juce::Justification::centredLeft, juceDefaultScale },
        { "Use Re-arm Notes on the next loop.", 11.0f, false, juce::Justification::centredLeft, juceDefaultScale },
    };

    for (const auto& row : rows)
    {
        auto& l = label (row.text);
        EXPECT_FLOAT_EQ (l.getFont().getHeight(), row.height) << row.text;
        EXPECT_EQ (l.getFont().isBold(), row.bold) << row.text;
        EXPECT_EQ (l.getJustificationType(), row.justification) << row.text;
        EXPECT_FLOAT_EQ (l.getMinimumHorizontalScale(), row.minimumScale) << row.text;
        EXPECT_FALSE (l.isEditable()) << row.text;
    }
}

TEST_F (TenuvoEditorTest, FixedLayoutAtTheLogicalSize)
{
    // The brand title's natural width at 30 px height; its box below is that width plus 2.
    const auto naturalWidth = juce::roundToInt (tavoli::BrandTitle::naturalWidth (30.0f, "Sostra"));
    EXPECT_GT (naturalWidth, 100);
    EXPECT_LT (naturalWidth, 355) << "fits the header row";

    struct Row { const char* what; juce::Component* component; juce::Rectangle<int> expected; };
    const Row rows[]
    {
        { "help button", &button ("?"), { 400, 16, 26, 26 } },
        { "brand title", find<tavoli::BrandTitle> (editor()), { 39, 14, naturalWidth + 2, 30 } },
        { "spiral", &spiral(), { 38, 96, 170, 170 } },
        { "Enabled", &button ("Enabled"), { 36, 307, 96, 38 } },
        { "Re-arm Notes", &button ("Re-arm Notes"), { 326, 305, 100, 42 } },
        { "hint", &label ("Preset change missed a note?"), { 152, 308, 164, 18 } },
        { "hint detail", &label ("Use Re-arm Notes on the next loop."), { 152, 326, 164, 18 } },
    };

    for (const auto& row : rows)
        EXPECT_EQ (bounds (*row.component), row.expected) << row.what;

    // The card is 404 by 190 at 28, 86; the 170 square spiral sits 10 px inside its top-left
    // corner.
    EXPECT_EQ (find<TenuvoEditor::ContentWrapper> (editor())->card, juce::Rectangle<int> (28, 86, 404, 190));
}

TEST_F (TenuvoEditorTest, TextBlockIsCentredOnTheSpiral)
{
    // DejaVu Sans sets the product's own title wider than the column, so it takes two lines on
    // Linux; a short title shows the one-line layout.
    const auto shortTitle = juce::String ("Between clip"), longTitle = juce::String ("Between the looping clip and the instrument");

    struct Row
    {
        const char* name;
        bool noticeShown;
        juce::String title;
        juce::Rectangle<int> title_, description, status, notice;
    };

    // In each row the block centres on the spiral's y of 96 + 85 = 181. For example, the first row
    // spans 121 to 241 (title 22, gap 8, description 66, gap 6, status 18), and (121 + 241) / 2 =
    // 181. With the notice, the block runs 109 to 253, with a 4 px gap above the 20 px notice.
    const Row rows[]
    {
        { "one-line title, no update", false, shortTitle,
          { 218, 121, 202, 22 }, { 218, 151, 202, 66 }, { 218, 223, 202, 18 }, {} },
        { "one-line title with the update notice", true, shortTitle,
          { 218, 109, 202, 22 }, { 218, 139, 202, 66 }, { 218, 211, 202, 18 }, { 218, 233, 202, 20 } },
        { "two-line title, no update", false, longTitle,
          { 218, 112, 202, 40 }, { 218, 160, 202, 66 }, { 218, 232, 202, 18 }, {} },
        { "two-line title with the update notice", true, longTitle,
          { 218, 100, 202, 40 }, { 218, 148, 202, 66 }, { 218, 220, 202, 18 }, { 218, 242, 202, 20 } },
    };

    auto& title = label (titleText);
    auto& description = label (descriptionText);
    auto& status = label ("Waiting for notes");

    for (const auto& row : rows)
    {
        // The text is set without notification, so layoutContent is called by hand to recompute
        // the bounds.
        title.setText (row.title, juce::dontSendNotification);
        notice().setVisible (row.noticeShown);
        editor().layoutContent();

        EXPECT_EQ (bounds (title), row.title_) << row.name;
        EXPECT_EQ (bounds (description), row.description) << row.name;
        EXPECT_EQ (bounds (status), row.status) << row.name;
        // A hidden notice is expected to have empty bounds.
        EXPECT_EQ (bounds (notice()), row.notice) << row.name;
        EXPECT_EQ (notice().isVisible(), row.noticeShown) << row.name;
    }
}

TEST_F (TenuvoEditorTest, TitleWrapsExactlyWhenItsMeasuredWidthExceedsTheColumn)
{
    auto& title = label (titleText);
    // The label's text area is narrower than its bounds by its left and right border, so the
    // border is added to the measured width.
    const auto border = title.getBorderSize().getLeftAndRight();

    // Grow a title word by word and compare each layout with the measured width.
    juce::String text;
    for (auto word : juce::StringArray::fromTokens ("Between the looping clip and its instrument", " ", {}))
    {
        text = (text + " " + word).trim();
        title.setText (text, juce::dontSendNotification);
        editor().layoutContent();

        // A rounded-up width over the 202 px column gives the 40 px two-line title; anything else
        // gives the 22 px one-line title.
        const auto width = (int) std::ceil (tavoli::fonts::stringWidth (title.getFont(), text)) + border;
        EXPECT_EQ (title.getHeight(), width > 202 ? 40 : 22) << text.toStdString() << " measures " << width;
    }

    // The full phrase must end up wrapped.
    EXPECT_EQ (title.getHeight(), 40);
}

// The download address comes from the network: a click must never hand it to a shell.
TEST_F (TenuvoEditorTest, UpdateNoticeNeverRunsItsAddress)
{
    // The address holds a shell command substitution that would create this file if the URL were
    // ever passed to a shell.
    const auto planted = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("planted");
    notice().setVisible (true);
    notice().setURL (juce::URL ("https://tavoli.example/$(touch " + planted.getFullPathName() + ")"));
    notice().triggerClick();
    // The half-second pump gives any launched process time to act before the file is checked.
    message_pump::run (500);
    EXPECT_FALSE (planted.exists());
}

TEST_F (TenuvoEditorTest, TwiceTheWidthScalesTheWholeContent)
{
    // Twice the logical size must give a scale-2 transform while the wrapper's own bounds stay 460
    // by 378.
    editor().setSize (920, 756);

    auto& content = wrapper();
    EXPECT_EQ (content.getTransform(), juce::AffineTransform::scale (2.0f));
    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (0, 0, 460, 378));
    EXPECT_EQ (bounds (button ("Enabled")), juce::Rectangle<int> (36, 307, 96, 38)) << "layout stays logical";
    // The 96 px logical width becomes 192 on screen.
    EXPECT_EQ (button ("Enabled").getScreenBounds().getWidth(), 192);

    editor().setSize (460, 378);
    // Returning to the logical size must drop the transform entirely.
    EXPECT_TRUE (content.getTransform().isIdentity());
}

TEST_F (TenuvoEditorTest, StatusLineCountsHeldNoteNumbers)
{
    struct Row { const char* name; std::function<void (Harness&)> play; juce::String expected; };
    // Each row gets its own harness, created inside the loop, so notes held in one row do not
    // carry into the next.
    const Row rows[]
    {
        { "nothing played", [] (Harness&) {}, "Waiting for notes" },
        { "one note", [] (Harness& h) { h.holdNotes ({ 60 }); }, "1 note held" },
        { "one note on two channels", [] (Harness& h) { h.holdNotes ({ 60 }, 1); h.holdNotes ({ 60 }, 2); }, "1 note held" },
        { "two notes", [] (Harness& h) { h.holdNotes ({ 60, 64 }); }, "2 notes held" },
        { "every note number", [] (Harness& h)
          {
              for (int n = 0; n < 128; ++n)
                  h.holdNotes ({ n });
          }, "128 notes held" },
    };

    for (const auto& row : rows)
    {
        Harness h;
        row.play (h);
        auto& e = h.openEditor();
        // The text must already be right when the editor opens, before any tick.
        EXPECT_EQ (findLabel (e, row.expected) != nullptr, true) << row.name << ": at opening";

        e.timerCallback();
        auto* status = findStatus (e);
        ASSERT_NE (status, nullptr) << row.name;
        EXPECT_EQ (status->getText(), row.expected) << row.name;
    }
}

TEST_F (TenuvoEditorTest, StatusFollowsTheEngineTickByTick)
{
    EXPECT_EQ (statusLabel().getText(), "Waiting for notes");

    harness.holdNotes ({ 60, 67 });
    editor().timerCallback();
    EXPECT_EQ (statusLabel().getText(), "2 notes held");

    juce::MidiBuffer off;
    // All-notes-off on channel 1, followed by a silent block of 4096 samples, lets the hold window
    // run out before the tick.
    off.addEvent (juce::MidiMessage::allNotesOff (1), 0);
    harness.play (off);
    harness.play ({}, 4096);   // past the hold window
    editor().timerCallback();
    EXPECT_EQ (statusLabel().getText(), "Waiting for notes");
}

TEST_F (TenuvoEditorTest, CancelledReleasesPulseOncePerTick)
{
    harness.holdNotes ({ 60, 62, 64 });
    editor().timerCallback();
    // A negative phase means no pulse is running.
    EXPECT_LT (spiral().getPulsePhase(), 0.0f);

    harness.restrike (60);
    editor().timerCallback();
    const auto afterOne = spiral().getPulsePhase();
    // One tick advances by 1/30 s out of the 0.4 s pulse, giving a phase of about 0.083.
    EXPECT_FLOAT_EQ (afterOne, (1.0f / 30.0f) / 0.4f) << "one pulse, advanced one tick";

    editor().timerCallback();
    // A growing phase shows the same pulse carrying on rather than starting again.
    EXPECT_GT (spiral().getPulsePhase(), afterOne) << "no new pulse without a new cancellation";

    // Three cancelled between two ticks still make one pulse.
    harness.restrike (60);
    harness.restrike (62);
    harness.restrike (64);
    editor().timerCallback();
    // Equal to afterOne: the pulse restarted once and then advanced by one tick.
    EXPECT_FLOAT_EQ (spiral().getPulsePhase(), afterOne);
}

TEST_F (TenuvoEditorTest, OpeningWithHeldNotesShowsThemWithoutAPulse)
{
    Harness h;
    h.holdNotes ({ 60 });
    h.restrike (60);
    auto& e = h.openEditor();

    auto* s = find<NoteSpiral> (e);
    // Notes held before opening show at full intensity, and the earlier restrike does not start a
    // pulse.
    EXPECT_FLOAT_EQ (s->getIntensity (60), 1.0f);
    EXPECT_LT (s->getPulsePhase(), 0.0f);
}

TEST_F (TenuvoEditorTest, EnabledToggleDrivesTheParameterAndReadsBypassedWhenOff)
{
    auto& enabled = button ("Enabled");
    auto& parameter = *harness.processor->getParameters().getParameter ("enabled");

    EXPECT_TRUE (enabled.getToggleState());

    enabled.triggerClick();
    // The toggle and the parameter are linked through the message loop, so the check waits up to 2
    // s for the change.
    ASSERT_TRUE (message_pump::until ([&] { return ! enabled.getToggleState(); }, 2000));
    EXPECT_EQ (parameter.getValue(), 0.0f);

    // Host automation moves the toggle.
    parameter.setValueNotifyingHost (1.0f);
    // A change from the host side must reach the button the same way.
    ASSERT_TRUE (message_pump::until ([&] { return enabled.getToggleState(); }, 2000));
}

TEST_F (TenuvoEditorTest, ReArmOnlyRequestsARearm)
{
    harness.holdNotes ({ 60 });
    auto& reArm = button ("Re-arm Notes");
    auto& enabled = button ("Enabled");

    reArm.triggerClick();
    // A click only asks for a rearm: the toggle and the parameter stay on, and the note is still
    // held until a block runs.
    message_pump::run (50);

    EXPECT_TRUE (enabled.getToggleState());
    EXPECT_EQ (harness.processor->getParameters().getParameter ("enabled")->getValue(), 1.0f);
    EXPECT_TRUE (harness.processor->getEngine().readSnapshot().isHeld (60)) << "nothing happens before the next block";

    // The next block releases the held note at its start.
    juce::MidiBuffer midi;
    // Zero channels and 64 samples: the block carries only MIDI.
    juce::AudioBuffer<float> audio (0, 64);
    harness.processor->processBlock (audio, midi);

    bool releasedSixty = false;
    // Scan the block's output for a note-off of note 60.
    for (const auto m : midi)
        releasedSixty = releasedSixty || (m.getMessage().isNoteOff() && m.getMessage().getNoteNumber() == 60);

    EXPECT_TRUE (releasedSixty);
    EXPECT_FALSE (harness.processor->getEngine().readSnapshot().isHeld (60));
}

TEST_F (TenuvoEditorTest, ThemeColoursContrastWithTheirBackgrounds)
{
    struct Row { Selection selection; };
    // Six theme selections spread over the theme table.
    const Row rows[] { { { 0, 0 } }, { { 0, 1 } }, { { 4, 1 } }, { { 8, 0 } }, { { 9, 1 } }, { { 6, 1 } } };

    for (const auto& row : rows)
    {
        apply (row.selection, true);
        editor().applyTheme();
        const auto& p = currentPalette();
        const auto id = themeTable[(size_t) p.tableRow].id;

        // 4.485 sits just under 4.5 to allow for rounding in the contrast ratio.
        EXPECT_GE (contrastRatio (label (titleText).findColour (juce::Label::textColourId), p.colour (mantle)), 4.485f) << id;
        EXPECT_GE (contrastRatio (statusLabel().findColour (juce::Label::textColourId), p.colour (mantle)), 4.485f) << id;
        EXPECT_GE (contrastRatio (label ("Use Re-arm Notes on the next loop.").findColour (juce::Label::textColourId),
                                  p.colour (surface0)), 4.485f) << id;
        // The hint heading uses the palette's text colour exactly, with no contrast adjustment.
        EXPECT_EQ (label ("Preset change missed a note?").findColour (juce::Label::textColourId), p.colour (text)) << id;
        EXPECT_GE (contrastRatio (notice().findColour (juce::HyperlinkButton::textColourId), p.colour (mantle)), 4.485f) << id;
    }
}

TEST_F (TenuvoEditorTest, StatusColourFallsBackWhenTheAccentLooksLikeText)
{
    auto& p = currentPalette();

    // An accent indistinguishable from the text colour: catppuccin falls back to lavender.
    p.accentColour = p.colour (text);
    editor().applyTheme();
    // The status then falls back to lavender pushed to 4.5:1 against mantle.
    EXPECT_EQ (statusLabel().findColour (juce::Label::textColourId), ensureContrast (p.colour (lavender), p.colour (mantle), 4.5f));

    // updateAccent restores accentColour from the slot, and the status returns to the accent-based
    // colour.
    updateAccent();
    editor().applyTheme();
    EXPECT_EQ (statusLabel().findColour (juce::Label::textColourId), ensureContrast (p.accentColour, p.colour (mantle), 4.5f));
}

TEST_F (TenuvoEditorTest, EditorSetsTheProductAccent)
{
    // Opening the editor sets the accent slot to teal.
    EXPECT_EQ (currentPalette().accentSlot, (int) teal);
    EXPECT_EQ (currentPalette().accentColour, juce::Colour (0xff94e2d5));
}

TEST_F (TenuvoEditorTest, PaintsPanelsCardDotsAndTextAtOneAndTwoTimes)
{
    harness.holdNotes ({ 48, 60, 64, 67, 71 });
    harness.restrike (60);
    editor().timerCallback();
    // Counting the first tick, nine ticks of 1/30 s over the 0.4 s pulse bring the phase to 0.75.
    for (int i = 0; i < 8; ++i)   // the pulse a quarter of the way out
        editor().timerCallback();

    const auto& p = currentPalette();
    const auto dot = ensureContrast (p.accentColour, p.colour (mantle), 3.0f);
    const juce::File folder (SOSTRA_SCREENSHOT_DIR);
    folder.createDirectory();

    for (int scale : { 1, 2 })
    {
        editor().setSize (460 * scale, 378 * scale);
        const auto image = render (editor());

        juce::FileOutputStream out (folder.getChildFile ("editor-headless-" + juce::String (scale) + "x.png"));
        // Rewinding and truncating overwrite any PNG left from an earlier run.
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (image, out);

        // at reads a logical coordinate by multiplying it by the scale.
        const auto at = [&] (int x, int y) { return image.getPixelAt (x * scale, y * scale); };
        const auto area = [&] (juce::Rectangle<int> r) { return r * scale; };

        EXPECT_EQ (at (5, 30), p.colour (base)) << scale << "x header";
        EXPECT_EQ (at (20, 80), p.colour (surface0)) << scale << "x main panel";
        EXPECT_EQ (at (213, 100), p.colour (mantle)) << scale << "x card";

        // The spiral's centre is 123, 181, and u = 170 / 190 scales the 190-square radii, so ring
        // 4 lies at about 46.5 px.
        const auto spiralCentre = juce::Point<float> (38.0f + 85.0f, 96.0f + 85.0f);
        const auto u = 170.0f / 190.0f;
        const auto c = (spiralCentre + juce::Point<float> (0.0f, -52.0f * u)) * (float) scale;   // note 60
        EXPECT_TRUE (testing_gui::isNear (image.getPixelAt ((int) c.x, (int) c.y), dot, 4)) << scale << "x dot of note 60";

        // These boxes match the two-line, no-update layout of the editor's own title.
        EXPECT_GT (testing_gui::countInk (image, area ({ 218, 112, 202, 40 }), p.colour (mantle)), 100 * scale) << "title";
        EXPECT_GT (testing_gui::countInk (image, area ({ 218, 232, 202, 18 }), p.colour (mantle)), 40 * scale) << "status";
        EXPECT_GT (testing_gui::countInk (image, area ({ 152, 308, 164, 36 }), p.colour (surface0)), 100 * scale) << "hints";
        // This strip lies in the 8 px gap between the title's bottom at 152 and the description at
        // 160.
        EXPECT_EQ (testing_gui::countInk (image, area ({ 218, 153, 202, 6 }), p.colour (mantle), 2), 0) << "gap under the title";
    }
}

TEST_F (TenuvoEditorTest, EnabledShowsAFilledDotWhenOnAndReadsBypassedWithAnOpenDotWhenOff)
{
    auto& enabled = button ("Enabled");
    const auto paintButton = [&]
    {
        auto image = testing_gui::blankImage (enabled.getWidth(), enabled.getHeight(), currentPalette().colour (surface0));
        juce::Graphics g (image);
        enabled.paintEntireComponent (g, false);
        return image;
    };

    // The dot's 8 x 8 box at x 14, centred vertically: its middle is ink only when filled.
    const auto dotMiddle = juce::Point<int> (18, enabled.getHeight() / 2);
    // The colour returned for (false, false) is the reference for the pixels inside the dot.
    const auto fill = TenuvoEditor::enabledButtonColour (false, false);

    const auto on = paintButton();
    EXPECT_FALSE (testing_gui::isNear (on.getPixelAt (dotMiddle.x, dotMiddle.y), fill, 20)) << "filled dot";

    enabled.setToggleState (false, juce::dontSendNotification);
    const auto off = paintButton();
    EXPECT_TRUE (testing_gui::isNear (off.getPixelAt (dotMiddle.x, dotMiddle.y), fill, 2)) << "open dot";
    // Four pixels above the middle lies on the rim of the 8 by 8 dot, which is drawn even when
    // open.
    EXPECT_FALSE (testing_gui::isNear (off.getPixelAt (dotMiddle.x, dotMiddle.y - 4), fill, 20)) << "its rim";

    // The text differs: "Bypassed" is drawn where "Enabled" was.
    const auto textArea = juce::Rectangle<int> (26, 0, enabled.getWidth() - 38, enabled.getHeight());
    int differing = 0;
    for (int y = textArea.getY(); y < textArea.getBottom(); ++y)
        for (int x = textArea.getX(); x < textArea.getRight(); ++x)
            differing += testing_gui::isNear (on.getPixelAt (x, y), off.getPixelAt (x, y), 40) ? 0 : 1;

    // More than 50 pixels must differ by over the tolerance between the two texts.
    EXPECT_GT (differing, 50);

    // A light theme with the toggle off, kept for people to look at.
    apply ({ 0, 1 }, true);
    editor().applyTheme();
    const juce::File folder (SOSTRA_SCREENSHOT_DIR);
    folder.createDirectory();
    juce::FileOutputStream out (folder.getChildFile ("editor-headless-latte-bypassed.png"));
    out.setPosition (0);
    out.truncate();
    juce::PNGImageFormat().writeImageToStream (render (editor()), out);
}

TEST_F (TenuvoEditorTest, ResizeGripDrawsItsDiagonalsInTheBottomRightSquareOfItsSize)
{
    juce::Component resized;
    // A standalone grip on a bare component, so its size and overlay count can be set row by row.
    TenuvoEditor::ScaleCorner grip (&resized, nullptr);
    grip.setSize (18, 18);

    const auto paintGrip = [&] (juce::Colour background)
    {
        auto image = testing_gui::blankImage (18, 18, background);
        juce::Graphics g (image);
        grip.paintEntireComponent (g, false);
        return image;
    };

    const auto& p = currentPalette();

    struct Row { const char* name; int size, overlays; juce::Colour background; float target; };
    const Row rows[]
    {
        { "full size, nothing open", 18, 0, p.colour (base), 3.0f },
        { "half size, one dialog open", 9, 1, p.colour (base).overlaidWith (p.colour (mantle).withAlpha (0.85f)), 3.1f },
    };

    for (const auto& row : rows)
    {
        grip.gripSize = row.size;
        grip.openOverlayCount = [n = row.overlays] { return n; };

        const auto image = paintGrip (row.background);
        const auto expected = ensureContrast (p.colour (overlay2), row.background, row.target);
        // For the 9 px grip the offset is 18 - 9 = 9, so all ink must fall in the bottom-right 9
        // by 9 square.
        const auto offset = 18 - row.size;

        EXPECT_EQ (testing_gui::countInk (image, { 0, 0, 18, offset }, row.background, 2), 0) << row.name << ": above the square";
        EXPECT_EQ (testing_gui::countInk (image, { 0, 0, offset, 18 }, row.background, 2), 0) << row.name << ": left of the square";
        EXPECT_GT (testing_gui::countInk (image, { offset, offset, row.size, row.size }, row.background), row.size) << row.name;
        // At least one pixel must be close to overlay2 contrasted against the row's background at
        // its target.
        EXPECT_GT (testing_gui::countNear (image, image.getBounds(), expected, 6), 0) << row.name << ": in the contrasted colour";
    }
}

TEST_F (TenuvoEditorTest, UpdateNoticeTextLinesUpWithTheLabelTexts)
{
    auto& n = notice();
    n.setVisible (true);
    editor().layoutContent();
    // textIndent equals the description label's left border, so the notice text starts at the same
    // x as the label texts.
    EXPECT_EQ (n.textIndent, label (descriptionText).getBorderSize().getLeft());

    auto image = testing_gui::blankImage (n.getWidth(), n.getHeight(), currentPalette().colour (mantle));
    {
        juce::Graphics g (image);
        n.paintEntireComponent (g, false);
    }

    int leftmostInk = image.getWidth();
    // The scan runs from right to left and keeps the last column with ink, which ends at the
    // leftmost one.
    for (int x = image.getWidth(); --x >= 0;)
        if (testing_gui::countInk (image, { x, 0, 1, image.getHeight() }, currentPalette().colour (mantle)) > 0)
            leftmostInk = x;

    EXPECT_GE (leftmostInk, n.textIndent);
    // Up to 2 px of slack allows for antialiasing at the first glyph.
    EXPECT_LE (leftmostInk, n.textIndent + 2);
}

TEST_F (TenuvoEditorTest, HelpButtonTextIsAdjustedOnEveryThemeButCatppuccinMocha)
{
    auto& help = button ("?");
    // A low-contrast colour is placed on the help button's text to see whether painting keeps it.
    const auto faint = juce::Colour (0xff3a3b4c);
    const auto paintHelp = [&]
    {
        auto image = testing_gui::blankImage (help.getWidth(), help.getHeight(), currentPalette().colour (base));
        juce::Graphics g (image);
        help.paintEntireComponent (g, false);
        return image;
    };

    help.setColour (juce::TextButton::textColourOffId, faint);
    // On the default theme the set colour is kept, so some pixels match it.
    EXPECT_GT (testing_gui::countNear (paintHelp(), { 6, 4, 14, 18 }, faint, 2), 4) << "mocha keeps the colour";

    apply ({ 3, 0 }, true);   // gruvbox-dark
    editor().applyTheme();
    help.setColour (juce::TextButton::textColourOffId, faint);
    // On the other theme painting replaces the colour, so no pixel matches.
    EXPECT_EQ (testing_gui::countNear (paintHelp(), { 6, 4, 14, 18 }, faint, 2), 0) << "adjusted elsewhere";
}

TEST_F (TenuvoEditorTest, EnabledIsFilledWithTheAccentWhenTheAccentLooksLikeText)
{
    auto& enabled = button ("Enabled");
    auto& p = currentPalette();
    const auto paintButton = [&]
    {
        auto image = testing_gui::blankImage (enabled.getWidth(), enabled.getHeight(), p.colour (surface0));
        juce::Graphics g (image);
        enabled.paintEntireComponent (g, false);
        return image;
    };

    // Just inside the rounded outline, away from the dot and the text.
    const auto edge = juce::Point<int> (enabled.getWidth() / 2, 1);

    // With the normal accent, the edge pixel is the outline, not the accent.
    EXPECT_FALSE (testing_gui::isNear (paintButton().getPixelAt (edge.x, edge.y), p.accentColour, 10));

    // Moving 10% of the way from text toward subtext1 makes an accent that looks like text; the
    // assert makes sure the setup really is in that case.
    p.accentColour = p.colour (text).interpolatedWith (p.colour (subtext1), 0.1f);
    ASSERT_LT (ciede2000 (p.accentColour, p.colour (text)), 16.0f);
    // Both two pixels in and at the very edge carry the accent: the button is filled and has no
    // outline.
    EXPECT_TRUE (testing_gui::isNear (paintButton().getPixelAt (edge.x, edge.y + 2), p.accentColour, 2)) << "accent fill";
    EXPECT_TRUE (testing_gui::isNear (paintButton().getPixelAt (edge.x, edge.y), p.accentColour, 2)) << "no outline";

    // Restore the accent colour from the slot for the tests that follow.
    updateAccent();
}

// A link or a toggle has no background of its own, so the Tab-only ring lies round what it
// draws: the ring keeps at least a pixel clear of it, at 1x and 2x, on every such control of
// the editor and its overlays.
TEST_F (TenuvoEditorTest, TheFocusRingKeepsClearOfWhatLinksAndTogglesDraw)
{
    // A settings file under another plugin key is created, and the expected list below includes
    // the toggle that offers to share the setting with other plugins.
    const tavoli::SettingsKey sibling { "TAVOLI/Ornaty" };
    const auto siblingFile = tavoli::settings::settingsFile (sibling);
    siblingFile.getParentDirectory().createDirectory();
    ASSERT_TRUE (siblingFile.replaceWithText ("{}", false, false, nullptr));

    // Open the help dialog, give it update info, open the support form and the theme picker so
    // their links and toggles are visible to the scan.
    button ("?").triggerClick();
    message_pump::run (30);
    ASSERT_TRUE (editor().getHelpDialog()->isVisible());
    editor().getHelpDialog()->setUpdateInfo ("9.9.9", "https://tavoli.example/download");
    editor().getHelpDialog()->onContactSupport();
    ASSERT_TRUE (editor().getSupportDialog()->isVisible());
    editor().getDisplayMenu()->getThemeButton().openPicker();
    ASSERT_NE (editor().getDisplayMenu()->getThemeButton().picker, nullptr);
    notice().setVisible (true);
    editor().layoutContent();

    // Ink within a logical pixel of the ring, in a picture at the scale.
    const auto touching = [] (juce::Component& control, int scale)
    {
        const auto picture = [&] (auto&& draw)
        {
            // A transparent ARGB image with a scale transform, so the control's drawing and the
            // ring share the same pixel grid.
            juce::Image image (juce::Image::ARGB, control.getWidth() * scale, control.getHeight() * scale, true,
                               juce::SoftwareImageType());
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale ((float) scale));
            draw (g);
            return image;
        };

        const auto drawing = picture ([&] (juce::Graphics& g) { control.paintEntireComponent (g, true); });
        const auto ring = picture ([&] (juce::Graphics& g)
        {
            tavoli::focus::drawRing (g, control.getLocalBounds(), juce::Colours::white, 4.0f);
        });

        int count = 0;

        // Count drawn pixels with alpha over 24 that have ring ink within a (2 * scale + 1)
        // square, i.e. within one logical pixel.
        for (int y = 0; y < drawing.getHeight(); ++y)
            for (int x = 0; x < drawing.getWidth(); ++x)
                if (drawing.getPixelAt (x, y).getAlpha() > 24
                    && testing_gui::countInk (ring, juce::Rectangle<int> (x - scale, y - scale, 2 * scale + 1, 2 * scale + 1)
                                                        .getIntersection (ring.getBounds()),
                                              juce::Colours::transparentBlack, 8) > 0)
                    ++count;

        return count;
    };

    juce::StringArray checked;

    for (auto* control : wrapper().getChildren())
    {
        std::vector<juce::Component*> all { control };

        // Appending while walking by index collects every descendant breadth-first; an index stays
        // valid when push_back reallocates, where an iterator would not.
        for (size_t i = 0; i < all.size(); ++i)
            for (auto* child : all[i]->getChildren())
                all.push_back (child);

        for (auto* c : all)
        {
            // Only visible, non-empty, focusable hyperlinks and toggles are checked.
            if (! c->isVisible() || c->getBounds().isEmpty() || ! c->getWantsKeyboardFocus()
                || (dynamic_cast<juce::HyperlinkButton*> (c) == nullptr && dynamic_cast<juce::ToggleButton*> (c) == nullptr))
                continue;

            // Both HyperlinkButton and ToggleButton derive from juce::Button, so this cast
            // succeeds for every control that gets this far.
            const auto name = dynamic_cast<juce::Button*> (c)->getButtonText();
            checked.add (name);

            for (int scale : { 1, 2 })
                EXPECT_EQ (touching (*c, scale), 0) << name << " at " << scale << "x";
        }
    }

    // The sorted list repeats names that appear in both dialogs, so any control missing from the
    // scan changes the string.
    checked.sort (false);
    EXPECT_EQ (checked.joinIntoString (" | "), "Download update | Help improve Sostra | Help improve Sostra | "
                                               "Include current plugin state as project JSON | Terms & Privacy | "
                                               "Terms & Privacy | Third-party notices | Update available - download | "
                                               "Use it in my other TAVOLI plugins too");
    // Close the picker and remove the settings folder created at the start.
    editor().getDisplayMenu()->getThemeButton().cancelPicker();
    siblingFile.getParentDirectory().deleteRecursively();
}
