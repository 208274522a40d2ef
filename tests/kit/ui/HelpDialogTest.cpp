/*
 * Tests for the kit's help dialog: its layout at several sizes, its update notice, its scrolling
 * body of text blocks and controls, its keyboard handling, its links and its painting in both
 * themes. Each test builds a `HelpDialog` from a `Config`. It then either sizes the whole dialog
 * or calls `content.buildContent` with a column width directly, and checks bounds, visibility or
 * pixels. Clicks go through a `RecordingBrowser`, so the test can compare the addresses launched
 * and confirm nothing else was started. Timed behaviour (the Copy ID reset, keyboard scrolling) is
 * driven by pumping the message loop for set periods.
 */
#include "DialogTesting.h"
#include "kit/services/MakerAddresses.h"
#include "kit/services/TelemetryClient.h"
#include "kit/ui/ColourMeasures.h"
#include "kit/ui/DialogDrawing.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/HelpDialog.h"
#include "support/Pixels.h"
#include "support/RecordingBrowser.h"

#include <gtest/gtest.h>

using namespace tavoli;
using namespace tavoli::theme;
using namespace testing_dialogs;

namespace
{
    using Section = HelpDialog::Section;

    // With `withGuide` false the guide address is empty, which is how the tests get a dialog
    // without the documentation icon.
    HelpDialog::Config makeConfig (bool withGuide = true)
    {
        HelpDialog::Config c;
        c.productName = "Sostra";
        c.version = "1.3.7";
        c.guideUrl = withGuide ? "https://tavoli.example/sostra/guide/" : "";
        // One ordinary section with a heading and a two-line body. A second section has no heading
        // and no body, only two table rows, so `BodyLayout` can check the spacing of a bare table.
        c.sections = { { "Quick start", "First line.\nSecond line.", {} },
                       { "", "", { { "Enabled", "Holds releases." }, { "Re-arm Notes", "Releases held notes." } } } };
        return c;
    }

    // Adds the optional MCP text, credits and extra link on top of `makeConfig`, so every optional
    // control is present.
    HelpDialog::Config fullConfig()
    {
        auto c = makeConfig();
        c.mcpText = "Connect an assistant to this plug-in.";
        c.creditsText = "Icons by the maker.";
        c.extraLinkText = "Licences";
        c.extraLinkUrl = "https://tavoli.example/licences/";
        return c;
    }

    const juce::String downloadAddress ("https://tavoli.example/download/sostra-1.4.0.exe");

    /** The y of the first block whose text starts so, or -1. */
    float blockY (const HelpDialog::Content& content, int index)
    {
        // Looks the block up by its position in `blocks`, not by its text, and gives -1 past the
        // end so a missing block fails the comparison instead of reading out of range.
        return index < (int) content.blocks.size() ? content.blocks[(size_t) index].y : -1.0f;
    }

    // Every test starts in the dark theme; the paint test switches themes itself.
    class Help : public ::testing::Test
    {
    protected:
        void SetUp() override   { useTheme (true); }
    };
}

// The panel, the Close button and the icons for the sizes the editor and a host can give.
TEST_F (Help, LayoutTable)
{
    // One expected layout per dialog size: the panel, the Close button, and the icon size, the
    // first icon's x and the step between icons.
    struct Row
    {
        const char* name;
        int width, height;
        bool guide;
        juce::Rectangle<int> panel, close;
        int iconSize, firstIconX, iconStep;
    };

    // The last two rows sit one pixel either side of the width where icons go from 20 to 24 px: a
    // 560-wide panel gets full icons, a 559-wide one the compact set.
    const Row rows[]
    {
        { "the editor", 460, 378, true, { 31, 31, 398, 316 }, { 336, 46, 68, 24 }, 20, 228, 24 },
        { "1000 x 1000", 1000, 1000, true, { 60, 160, 880, 680 }, { 847, 175, 68, 24 }, 24, 715, 30 },
        { "narrow", 300, 300, true, { 25, 25, 250, 250 }, { 182, 40, 68, 24 }, 20, 74, 24 },
        { "no guide", 460, 378, false, { 31, 31, 398, 316 }, { 336, 46, 68, 24 }, 20, 252, 24 },
        { "just wide enough for full icons", 626, 400, true, { 33, 33, 560, 334 }, { 500, 48, 68, 24 }, 24, 368, 30 },
        { "one pixel narrower", 625, 400, true, { 33, 33, 559, 334 }, { 499, 48, 68, 24 }, 20, 391, 24 },
    };

    for (const auto& row : rows)
    {
        HelpDialog dialog (makeConfig (row.guide));
        dialog.setSize (row.width, row.height);

        EXPECT_EQ (dialog.getPanelBounds(), row.panel) << row.name;
        EXPECT_EQ (dialog.getCloseButton().getBounds(), row.close) << row.name;

        // Icons are listed in the order they sit left to right, with the documentation icon last,
        // so `icons.back()` is the one nearest Close.
        std::vector<juce::DrawableButton*> icons { &dialog.getWebsiteButton(), &dialog.getDiscordButton(), &dialog.getEmailButton() };
        if (row.guide)
            icons.push_back (&dialog.getDocumentationButton());

        EXPECT_EQ (dialog.getDocumentationButton().isVisible(), row.guide) << row.name;

        // Icons are centred on Close vertically. For the editor row, Close's centre y is 46 + 12 =
        // 58, so a 20 px icon sits at y 48, at x 228, 252, 276 and 300.
        for (size_t i = 0; i < icons.size(); ++i)
        {
            const auto y = row.close.getCentreY() - row.iconSize / 2;
            // Without the guide the three icons start one step further right (252 instead of 228),
            // so the row still ends at 320, 16 px before Close at 336.
            EXPECT_EQ (icons[i]->getBounds(), juce::Rectangle<int> (row.firstIconX + (int) i * row.iconStep, y, row.iconSize, row.iconSize))
                << row.name << ": icon " << i;
        }

        // The last icon ends 18 px (compact: 16) before Close.
        EXPECT_EQ (row.close.getX() - icons.back()->getRight(), row.iconSize == 24 ? 18 : 16) << row.name;

        const auto& p = row.panel;
        // The viewport is inset 10 px at each side and 65 px from the panel top, and loses 55 + 38
        // + 20 px of height. For the editor's panel {31, 31, 398, 316} that gives {41, 96, 378,
        // 203}.
        EXPECT_EQ (dialog.getViewport().getBounds(), juce::Rectangle<int> (p.getX() + 10, p.getY() + 65, p.getWidth() - 20, p.getHeight() - 55 - 38 - 20)) << row.name;
        // The content is 12 px narrower than the viewport, leaving room for the 6 px scroll bar,
        // but never below 1 px. For the editor that is 378 - 12 = 366.
        EXPECT_EQ (dialog.content.getWidth(), std::max (dialog.getViewport().getWidth() - 12, 1)) << row.name;
    }
}

TEST_F (Help, ConstructionAndConfiguration)
{
    HelpDialog dialog (makeConfig());

    EXPECT_FALSE (dialog.isVisible());
    EXPECT_EQ (dialog.getTitle(), "Help & Privacy");
    EXPECT_TRUE (dialog.getWantsKeyboardFocus());
    EXPECT_EQ (dialog.getCloseButton().getButtonText(), "Close");
    EXPECT_EQ (dialog.getWebsiteButton().getTooltip(), "Open Tavoli website");
    EXPECT_EQ (dialog.getDiscordButton().getTooltip(), "Join Tavoli on Discord");
    EXPECT_EQ (dialog.getEmailButton().getTooltip(), "Contact TAVOLI support");
    EXPECT_EQ (dialog.getDocumentationButton().getTooltip(), "Open Sostra user guide");
    EXPECT_NE (dialog.getWebsiteButton().getNormalImage(), nullptr) << "the icon parsed";
    EXPECT_NE (dialog.getDiscordButton().getNormalImage(), nullptr);
    EXPECT_NE (dialog.getEmailButton().getNormalImage(), nullptr);
    EXPECT_NE (dialog.getDocumentationButton().getNormalImage(), nullptr);

    auto& viewport = dialog.getViewport();
    EXPECT_EQ (viewport.getViewedComponent(), &dialog.content);
    // Smooth scrolling is off, so mouse-wheel scrolling is left to the viewport's standard
    // handling. The 48 px single step sets how far each wheel or arrow step moves.
    EXPECT_FALSE (viewport.isSmoothScrollingEnabled()) << "the wheel scrolls through JUCE's own viewport handling";
    EXPECT_TRUE (viewport.permissions.vertical);
    EXPECT_FALSE (viewport.permissions.horizontal);
    EXPECT_EQ (viewport.getScrollBarThickness(), 6);
    EXPECT_EQ (viewport.getVerticalScrollBar().getSingleStepSize(), 48.0);

    auto& c = dialog.content;
    EXPECT_EQ (c.telemetryToggle.getButtonText(), "Help improve Sostra");
    EXPECT_EQ (c.telemetryToggle.getTooltip(), TelemetryClient::consentDescription());
    EXPECT_EQ (c.copyIdButton.getTooltip(), "Copy this Sostra MCP instance ID");
    EXPECT_EQ (c.downloadLink.getButtonText(), "Download update");
    EXPECT_EQ (c.mcpLink.getButtonText(), "Set up Tavoli MCP");
    EXPECT_EQ (c.termsLink.getButtonText(), "Terms & Privacy");
    EXPECT_EQ (c.noticesLink.getButtonText(), "Third-party notices");
    EXPECT_EQ (c.instanceIdLabel.getTitle(), "Current instance ID");
    EXPECT_EQ (c.termsLink.getJustificationType().getFlags(), juce::Justification::centredLeft);
}

// The notice appears only when both a version and an address the kit will open are given. A
// hostile address or plain http is refused just like an empty one.
TEST_F (Help, UpdateNoticeOnlyWithAnAddressTheKitOpens)
{
    struct Row
    {
        const char* name;
        juce::String version, address;
        bool shown;
    };

    const Row rows[]
    {
        { "an update", "1.4.0", downloadAddress, true },
        { "no address", "1.4.0", "", false },
        { "nothing known", "", "", false },
        { "a hostile address", "1.4.0", "https://x/;>FILE;`", false },
        { "plain http off the machine", "1.4.0", "http://tavoli.example/d.exe", false },
    };

    // One dialog serves every row, so each `setUpdateInfo` call must also clear whatever the
    // previous row showed.
    HelpDialog dialog (makeConfig());
    dialog.setSize (460, 378);

    for (const auto& row : rows)
    {
        dialog.setUpdateInfo (row.version, row.address);
        const auto& c = dialog.content;

        EXPECT_EQ (c.updateVersion, row.shown ? row.version : juce::String()) << row.name;
        EXPECT_EQ (c.downloadLink.isVisible(), row.shown) << row.name;
        EXPECT_EQ (c.updateCard.isEmpty(), ! row.shown) << row.name;
        // The link keeps the address it was given even when the notice is hidden; only its
        // visibility and the stored version depend on the address being accepted.
        EXPECT_EQ (c.downloadLink.getAddress(), row.address) << row.name;
    }
}

// The card switches between the narrow and the wide form at a column of 480.
TEST_F (Help, UpdateCardAtItsWidths)
{
    // Expected card rectangle, download link bounds and first heading y for a given content width.
    // The column is the width less 20 px on each side.
    struct Row
    {
        const char* name;
        bool update;
        int width;
        juce::Rectangle<int> card, link;
        float firstHeading;
    };

    // At column 480 the card is 64 high with the link at its right. At 479 it grows to 90 and the
    // link drops to the left under the text. Either way the first heading sits 24 px below the
    // card: 20 + 64 + 24 = 108 and 20 + 90 + 24 = 134.
    const Row rows[]
    {
        { "no update", false, 520, {}, {}, 20.0f },
        { "column 480", true, 520, { 20, 20, 480, 64 }, { 347, 40, 144, 24 }, 108.0f },
        { "column 479", true, 519, { 20, 20, 479, 90 }, { 29, 78, 144, 24 }, 134.0f },
    };

    for (const auto& row : rows)
    {
        HelpDialog dialog (makeConfig());
        // Sets the version directly and builds at an exact width, skipping `setUpdateInfo` and the
        // viewport, so the card width is exactly `row.width - 40`.
        dialog.content.updateVersion = row.update ? "1.4.0" : "";
        dialog.content.buildContent (row.width);
        const auto& c = dialog.content;

        EXPECT_EQ (c.updateCard, row.card) << row.name;

        if (row.update)
        {
            EXPECT_EQ (c.downloadLink.getBounds(), row.link) << row.name;
            // With an update the card's line is block 0 and block 2 is the first section heading;
            // without one, the heading is block 0 at the top margin of 20.
            EXPECT_EQ (blockY (c, 0), 30.0f) << row.name << ": update line";
            EXPECT_EQ (blockY (c, 2), row.firstHeading) << row.name << ": first heading";
        }
        else
        {
            EXPECT_EQ (blockY (c, 0), row.firstHeading) << row.name;
        }
    }
}

TEST_F (Help, BodyLayout)
{
    HelpDialog dialog (makeConfig());
    auto& c = dialog.content;
    // Built at 520 wide, giving a 480 px column starting at x 20.
    c.buildContent (520);

    // "Quick start" and its two-line body, then a table without heading or body: 12 px after
    // the body, rows of 22 + 2, then 12 px after the section.
    ASSERT_GE (c.blocks.size(), 6u);
    const auto heading = c.blocks[0].height, body = c.blocks[1].height;
    // The body starts 8 px below the heading, which starts at the top margin of 20.
    EXPECT_EQ (c.blocks[1].y, 20.0f + heading + 8.0f);
    // The table starts after 12 px for the end of the first section and 12 px before the table
    // itself.
    const auto tableTop = 20.0f + heading + 8.0f + body + 12.0f + 12.0f;
    EXPECT_EQ (c.blocks[2].y, tableTop) << "label";
    EXPECT_EQ (c.blocks[3].y, tableTop) << "text";
    // The text column starts two fifths of the way across: 480 / 5 × 2 = 192 px in from the 20 px
    // margin. The label block is 180 wide, 12 px short of that.
    EXPECT_EQ (c.blocks[3].x, 20.0f + 192.0f) << "label column 2 x 480 / 5 wide";
    EXPECT_EQ (c.blocks[2].width, 180.0f);
    EXPECT_EQ (c.blocks[4].y, tableTop + 24.0f) << "a short row is 24 high";
    // Two rows of 24 each, then 12 px at the end of the section, bring the layout to the Privacy
    // heading as block 6.
    EXPECT_EQ (c.blocks[6].y, tableTop + 48.0f + 12.0f) << "the Privacy heading";

    // No MCP block: none of its controls show, the toggle follows the Privacy heading.
    EXPECT_FALSE (c.mcpLink.isVisible());
    EXPECT_FALSE (c.copyIdButton.isVisible());
    EXPECT_FALSE (c.instanceIdLabel.isVisible());
    EXPECT_TRUE (c.mcpCard.isEmpty());
    // The toggle sits 8 px under the Privacy heading. Its visible box is drawn 2 px inside its
    // bounds, hence the +2.
    EXPECT_EQ ((float) c.telemetryToggle.getY() + 2.0f, c.blocks[6].y + c.blocks[6].height + 8.0f) << "its box 2 pixels in";
    // Links start at x 17, 3 px left of the 20 px margin.
    EXPECT_EQ (c.termsLink.getBounds(), juce::Rectangle<int> (17, c.termsLink.getY(), 166, 24));
    EXPECT_FALSE (c.extraLink.isVisible());
    // The content ends 44 px below the top of the notices link, its last control.
    EXPECT_EQ (c.getHeight(), c.noticesLink.getY() + 44);
    EXPECT_EQ (c.getWidth(), 520);
}

TEST_F (Help, McpBlockCreditsAndExtraLink)
{
    struct Row
    {
        const char* name;
        int width;
        int cardHeight, copyDy, labelWidth;
    };

    // At 520 the card is 58 high and the Copy ID button sits beside the ID label. At 459 the card
    // is 88 high, the button moves below (dy 56), and the label spans the column less 24 instead
    // of less 112.
    const Row rows[]
    {
        { "wide", 520, 58, 17, 480 - 112 },
        { "narrow", 459, 88, 56, 419 - 24 },
    };

    for (const auto& row : rows)
    {
        HelpDialog dialog (fullConfig());
        auto& c = dialog.content;
        // The instance ID must be set before `buildContent` so the label is laid out with its
        // text.
        c.setInstanceId ("abc-123");
        c.buildContent (row.width);
        // The column width, e.g. 520 - 40 = 480. Copy ID then starts at 480 - 68 = 412.
        const auto cw = row.width - 40;

        EXPECT_TRUE (c.mcpLink.isVisible()) << row.name;
        EXPECT_EQ (c.mcpCard.getHeight(), row.cardHeight) << row.name;
        EXPECT_EQ (c.mcpCard.getWidth(), cw) << row.name;
        EXPECT_EQ (c.copyIdButton.getBounds(), juce::Rectangle<int> (cw - 68, c.mcpCard.getY() + row.copyDy, 76, 24)) << row.name;
        EXPECT_EQ (c.instanceIdLabel.getBounds(), juce::Rectangle<int> (32, c.mcpCard.getY() + 28, row.labelWidth, 18)) << row.name;
        EXPECT_EQ (c.mcpLink.getBounds(), juce::Rectangle<int> (17, c.mcpCard.getBottom() + 8, 196, 24)) << row.name;
        EXPECT_EQ (c.instanceIdLabel.getText(), "abc-123");

        EXPECT_TRUE (c.extraLink.isVisible()) << row.name;
        // The extra link is placed 32 px above the notices link and is 6 px wider than the column.
        EXPECT_EQ (c.extraLink.getBounds(), juce::Rectangle<int> (17, c.noticesLink.getY() - 32, cw + 6, 24)) << row.name;
    }

    // The credits line, with and without extra credits.
    for (const auto& [credits, line] : { std::pair<const char*, const char*> { "", "Built with JUCE." },
                                         std::pair<const char*, const char*> { "Icons by the maker.", "Built with JUCE. Icons by the maker." } })
    {
        // With empty credits the line is only the fixed sentence. Otherwise the credits follow it
        // after a space.
        auto config = makeConfig();
        config.creditsText = credits;
        HelpDialog dialog (config);
        dialog.content.buildContent (520);

        // Found by the width of its one line, laid out as the body lays out its texts.
        const auto reference = dialog::layoutText (line, fonts::make (14.0f), juce::Colours::black, 480.0f, 1.0f);
        const auto width = reference->getLine (0).getLineBoundsX().getLength();
        bool found = false;

        // Checks every block, since the credits line's position among the blocks is not fixed by
        // this test.
        for (const auto& block : dialog.content.blocks)
            found = found || (block.layout->getNumLines() == 1
                              && std::abs (block.layout->getLine (0).getLineBoundsX().getLength() - width) < 0.01f);

        EXPECT_TRUE (found) << line;
    }
}

TEST_F (Help, EscapeTable)
{
    struct Row
    {
        const char* name;
        juce::KeyPress key;
        bool closes;
    };

    // Only plain Escape closes. With Shift, Ctrl or Alt held, or with Page Down, the dialog must
    // stay open.
    const Row rows[]
    {
        { "Escape", juce::KeyPress (juce::KeyPress::escapeKey), true },
        { "Shift+Escape", juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0), false },
        { "Ctrl+Escape", juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, 0), false },
        { "Alt+Escape", juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::altModifier, 0), false },
        { "Page Down scrolls", juce::KeyPress (juce::KeyPress::pageDownKey), false },
    };

    // Sized so the viewport exists and the full content overflows it, which the Page Down check
    // below needs.
    HelpDialog dialog (fullConfig());
    dialog.setSize (460, 378);
    int closes = 0;
    // Counts `onClose` calls, so each closing key and the Close button must report exactly one.
    dialog.onClose = [&closes] { ++closes; };

    for (const auto& row : rows)
    {
        // Reopens before each row, because a closing row leaves the dialog hidden.
        dialog.setVisible (true);
        const auto before = closes;
        const auto handled = dialog.keyPressed (row.key);

        EXPECT_EQ (dialog.isVisible(), ! row.closes) << row.name;
        EXPECT_EQ (closes - before, row.closes ? 1 : 0) << row.name;

        // Whether the key was handled is only checked for closing rows; keys that don't close may
        // be passed on.
        if (row.closes)
        {
            EXPECT_TRUE (handled) << row.name;
        }
    }

    // Keys that are not Escape reach the viewport, which scrolls the body.
    dialog.setVisible (true);
    // Page Down is handled, and the scroll only shows after the message loop has run for 30 ms.
    EXPECT_TRUE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::pageDownKey)));
    message_pump::run (30);
    EXPECT_GT (dialog.getViewport().getViewPositionY(), 0);

    click (dialog.getCloseButton());
    EXPECT_FALSE (dialog.isVisible());
    // Two closes in all: one from the plain Escape row and one from the Close button.
    EXPECT_EQ (closes, 2);
}

TEST_F (Help, CopyIdAndItsReset)
{
    HelpDialog dialog (fullConfig());
    auto& button = dialog.content.copyIdButton;

    // With no instance ID set, a click leaves the label at "Copy ID".
    click (button);
    EXPECT_EQ (button.getButtonText(), "Copy ID") << "nothing to copy";

    dialog.content.setInstanceId ("abc-123");
    click (button);
    EXPECT_EQ (button.getButtonText(), "Copied");

    // One second later the label still reads "Copied", because a reset is scheduled 1200 ms after
    // each click.
    message_pump::run (1000);
    EXPECT_EQ (button.getButtonText(), "Copied");
    // The second click at about 1000 ms schedules its own reset. The first one, still pending,
    // fires about 200 ms later.
    click (button);
    const auto second = juce::Time::getMillisecondCounterHiRes();

    // The first click's reset comes about 200 ms after the second click, not that click's own
    // 1200 ms: each click schedules its own.
    ASSERT_TRUE (message_pump::until ([&] { return button.getButtonText() == "Copy ID"; }, 3000));
    // Seeing "Copy ID" less than 1000 ms after the second click shows that the first click's
    // timer, not the second's, reset the label.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - second, 1000.0);

    // A reset after the dialog is gone does nothing.
    {
        // This dialog is destroyed with its reset still pending. Pumping 1300 ms afterwards lets
        // that reset fire, and the test passes only if nothing touches the dead button.
        HelpDialog gone (fullConfig());
        gone.content.setInstanceId ("x");
        click (gone.content.copyIdButton);
    }
    message_pump::run (1300);
}

TEST_F (Help, ConsentToggleReportsItsNewState)
{
    HelpDialog dialog (makeConfig());
    std::vector<bool> reported;
    dialog.onTelemetryToggled = [&reported] (bool on) { reported.push_back (on); };

    // Starts with the toggle on without notifying, so the first click reports off and the second
    // reports on.
    dialog.content.telemetryToggle.setToggleState (true, juce::dontSendNotification);
    click (dialog.content.telemetryToggle);
    click (dialog.content.telemetryToggle);

    EXPECT_EQ (reported, (std::vector<bool> { false, true }));
}

// Every link opens exactly its address through the kit's launcher, with the maker's addresses
// from the build; the contact icon calls the owner when it listens.
TEST_F (Help, EveryLinkOpensItsAddress)
{
    // Records every launch the kit makes instead of opening a browser.
    RecordingBrowser browser;
    const auto& maker = web::makerAddresses();

    HelpDialog dialog (fullConfig());
    dialog.setSize (460, 378);
    // The download address carries a query string, which must reach the browser unchanged.
    dialog.setUpdateInfo ("1.4.0", downloadAddress + "?from=plugin&v=1.3.7");
    auto& c = dialog.content;

    const std::vector<std::pair<juce::Button*, juce::String>> rows {
        { &dialog.getWebsiteButton(), maker.siteBase + "/" },
        { &dialog.getDiscordButton(), maker.communityInvite },
        { &dialog.getEmailButton(), maker.siteBase + "/contact/" },
        { &dialog.getDocumentationButton(), "https://tavoli.example/sostra/guide/" },
        { &c.downloadLink, downloadAddress + "?from=plugin&v=1.3.7" },
        { &c.mcpLink, maker.siteBase + "/mcp/" },
        { &c.termsLink, maker.siteBase + "/terms/" },
        { &c.noticesLink, maker.siteBase + "/terms/#third-party-notices" },
        { &c.extraLink, "https://tavoli.example/licences/" },
    };

    // Grows by one address per click. `waitForStarts` is compared with the whole list, so order
    // matters and an extra launch fails the test.
    juce::StringArray expected;

    for (const auto& [button, address] : rows)
    {
        click (*button);
        expected.add (RecordingBrowser::startOf (address));
        EXPECT_EQ (browser.waitForStarts (expected.size()), expected) << address;
    }

    int contacts = 0;
    // Once `onContactSupport` is set, the email icon calls it instead of opening the contact page.
    dialog.onContactSupport = [&contacts] { ++contacts; };
    dialog.setVisible (true);
    click (dialog.getEmailButton());
    EXPECT_EQ (contacts, 1);
    EXPECT_TRUE (dialog.isVisible()) << "the dialog stays open";

    // After 200 ms the launch list is still the nine from the table, so the email click opened
    // nothing.
    message_pump::run (200);
    EXPECT_EQ (browser.starts(), expected) << "nothing more opened";
}

// A download address from the server that a shell would act on starts nothing and creates
// nothing, whether or not its notice shows.
TEST_F (Help, AHostileDownloadAddressStartsNothing)
{
    RecordingBrowser browser;
    // The file that the hostile address's shell redirection and backtick command would create if
    // it reached a shell.
    const auto planted = browser.bin.getChildFile ("FILE");
    // The address holds `;`, `>` and a backtick command naming the planted file.
    const auto hostile = "https://x/;>" + planted.getFullPathName() + ";`touch " + planted.getFullPathName() + "`";

    HelpDialog dialog (makeConfig());
    dialog.setSize (460, 378);
    // The version is unusual but accepted; only the address decides whether the notice shows.
    dialog.setUpdateInfo ("6.6.6", hostile);

    EXPECT_FALSE (dialog.content.downloadLink.isVisible());
    // Clicks the hidden link anyway, to show that refusing the address also stops any launch, not
    // just the display.
    click (dialog.content.downloadLink);
    message_pump::run (300);

    EXPECT_TRUE (browser.starts().isEmpty());
    EXPECT_FALSE (planted.exists());
}

TEST_F (Help, PaintsPanelBandsAndFollowsTheTheme)
{
    HelpDialog dialog (fullConfig());
    dialog.setSize (460, 378);
    dialog.setVisible (true);

    // Dark first, then light. Each pass repaints after `sendLookAndFeelChange` so the colours
    // follow the new palette.
    for (bool dark : { true, false })
    {
        useTheme (dark);
        dialog.sendLookAndFeelChange();

        const auto& p = currentPalette();
        const auto behind = p.colour (surface0);
        // Painted over a surface0 background, so the backdrop pixel can be predicted as that
        // colour with the overlay on top.
        auto image = testing_gui::blankImage (460, 378, behind);
        {
            juce::Graphics g (image);
            dialog.paintEntireComponent (g, true);
        }

        // The backdrop is mantle at 85% over the background in dark, and text at 42% in light.
        // Pixel (10, 10) lies outside the panel, which starts at 31.
        const auto dimmed = behind.overlaidWith (dark ? p.colour (mantle).withAlpha (0.85f) : p.colour (text).withAlpha (0.42f));
        EXPECT_TRUE (testing_gui::isNear (image.getPixelAt (10, 10), dimmed)) << "backdrop " << image.getPixelAt (10, 10);
        EXPECT_TRUE (testing_gui::isNear (image.getPixelAt (40, 80), p.colour (mantle))) << "header";
        EXPECT_TRUE (testing_gui::isNear (image.getPixelAt (40, 330), p.colour (mantle))) << "footer";
        // Counts pixels that differ from mantle in the header's title area and the footer's
        // version area. A missing title or version leaves too few.
        EXPECT_GT (testing_gui::countInk (image, { 56, 31, 160, 55 }, p.colour (mantle)), 200) << "title";
        EXPECT_GT (testing_gui::countInk (image, { 330, 309, 75, 38 }, p.colour (mantle)), 30) << "version";

        // Every text block was laid out again in the new heading colour.
        const auto& heading = dialog.content.blocks[0];
        ASSERT_GT (heading.layout->getNumLines(), 0);
        EXPECT_EQ (heading.layout->getLine (0).runs[0]->colour, textColourFor (p.accentColour));
        EXPECT_EQ (dialog.content.termsLink.findColour (juce::HyperlinkButton::textColourId), textColourFor (p.accentColour));
    }

    // Ends in the dark theme, matching the state `SetUp` gives each test.
    useTheme (true);
}

// A panel with no room left of its icons shows no title rather than a squeezed one over them.
TEST_F (Help, ANarrowHeaderDrawsOnlyItsIconsAndClose)
{
    // At 240 × 200 the header has room only for the icons and Close, not the title.
    HelpDialog dialog (makeConfig());
    dialog.setSize (240, 200);
    dialog.setVisible (true);

    const auto image = render (dialog);
    const auto panel = dialog.getPanelBounds();
    const auto mantleColour = currentPalette().colour (mantle);
    int ink = 0;

    // Scans the header band from 3 px inside the panel edge down to 53 px below its top.
    for (int y = panel.getY() + 3; y < panel.getY() + 53; ++y)
    {
        for (int x = panel.getX() + 3; x < panel.getRight() - 3; ++x)
        {
            // Pixels within 1 px of Close or any icon belong to those controls and are skipped.
            const auto onAControl = [&dialog, x, y]
            {
                for (juce::Component* c : { (juce::Component*) &dialog.getCloseButton(), (juce::Component*) &dialog.getWebsiteButton(),
                                            (juce::Component*) &dialog.getDiscordButton(), (juce::Component*) &dialog.getEmailButton(),
                                            (juce::Component*) &dialog.getDocumentationButton() })
                    if (c->getBounds().expanded (1).contains (x, y))
                        return true;

                return false;
            };

            // Anything more than 24 away from mantle elsewhere in the band counts as ink, i.e. as
            // drawn title text.
            if (! onAControl() && ! testing_gui::isNear (image.getPixelAt (x, y), mantleColour, 24))
                ++ink;
        }
    }

    EXPECT_EQ (ink, 0);
}

TEST_F (Help, Screenshots)
{
    HelpDialog dialog (fullConfig());
    dialog.content.setInstanceId ("7f3c9a2e-51b4-4e8d-9c61-0b2d5e8f4a17");
    dialog.setSize (460, 378);
    dialog.setVisible (true);
    // Sets the update after showing, so the captures include the notice and its card.
    dialog.setUpdateInfo ("1.4.0", downloadAddress);

    screenshots (dialog, "help-kit", [] {});

    // Scrolled down to the MCP block and the notices.
    dialog.getViewport().setViewPosition (0, 260);
    // Passes a callback that sets the view position to 260 again; the first capture uses the
    // default.
    screenshots (dialog, "help-kit-scrolled", [&dialog] { dialog.getViewport().setViewPosition (0, 260); });

    // The large capture returns to the top before it is taken.
    dialog.setSize (1000, 800);
    dialog.getViewport().setViewPosition (0, 0);
    screenshots (dialog, "help-kit-large", [] {});

    dialog.setSize (240, 200);
    screenshots (dialog, "help-kit-narrow", [] {});
}
