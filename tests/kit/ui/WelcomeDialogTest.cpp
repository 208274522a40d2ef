/*
 * Checks the welcome card built over a TelemetryClient: when showIfNeeded shows it, what Continue
 * writes to the settings section named "telemetry", where its blocks sit at several sizes, how it
 * paints in both themes, and how its terms link opens. Each test builds a TelemetryClient from the
 * fixture's config, hands it to a WelcomeDialog, sizes the card, and then shows it or clicks its
 * controls. The client and any card made from it share the fixture's settings folder. A choice
 * recorded by one card is therefore seen by the next.
 */
#include "DialogTesting.h"
#include "kit/settings/Settings.h"
#include "kit/ui/ColourMeasures.h"
#include "kit/ui/WelcomeDialog.h"
#include "support/Pixels.h"
#include "support/RecordingBrowser.h"

#include <gtest/gtest.h>

using namespace tavoli;
using namespace tavoli::theme;
using namespace testing_dialogs;

namespace
{
    // The text the card shows as its description; the layout test measures its wrapped height.
    const juce::String description ("Sostra holds notes across loop restarts. MIDI only. Place it before an instrument. Use ? for details.");

    // The fixture switches to the dark theme before each test and gives each test its own settings
    // folder.
    class Welcome : public ::testing::Test
    {
    protected:
        void SetUp() override   { useTheme (true); }

        // The consent and welcome versions here are the values the Continue test expects to find
        // written back to settings.
        TelemetryClient::Config config (const juce::String& productName = "Sostra") const
        {
            TelemetryClient::Config c;
            c.productId = "sostra";
            c.productName = productName;
            c.version = "1.3.7";
            c.endpoint = "http://127.0.0.1:9/api/telemetry/heartbeat";
            c.settingsFolder = folder;
            c.pluginFormat = "vst3";
            c.consentVersion = "2026-07-10";
            c.welcomeVersion = "2026-08-26";
            return c;
        }

        juce::var telemetrySection() const   { return settings::readSection ({ folder }, "telemetry"); }

        // A fresh Uuid per fixture keeps one test's recorded choice from making another test's
        // card not due.
        juce::String folder { "TAVOLI/Welcome-" + juce::Uuid().toString() };
    };
}

TEST_F (Welcome, ShowsWhenDueAndContinueRecordsTheChoice)
{
    for (bool consent : { true, false })
    {
        SCOPED_TRACE (consent ? "toggle on" : "toggle off");
        // A new folder on each pass, so the second pass starts with no recorded choice.
        folder = "TAVOLI/Welcome-" + juce::Uuid().toString();

        TelemetryClient telemetry (config());
        WelcomeDialog card (telemetry, { description, "https://tavoli.example/terms" });
        card.setSize (460, 378);

        std::optional<bool> finished;
        // Left empty until Continue runs, so has_value shows the callback fired.
        card.onFinished = [&finished] (bool c) { finished = c; };

        EXPECT_FALSE (card.isVisible());
        EXPECT_EQ (card.getName(), "Welcome to Sostra");
        EXPECT_EQ (card.getConsentToggle().getButtonText(), "Help improve Sostra");
        EXPECT_EQ (card.getConsentToggle().getTooltip(), TelemetryClient::consentDescription());
        EXPECT_EQ (card.getTermsLink().getButtonText(), "Terms & Privacy");
        EXPECT_EQ (card.getContinueButton().getButtonText(), "Continue");
        EXPECT_TRUE ((bool) card.getContinueButton().getProperties()["isPrimary"]);

        // Turning the toggle off before showing proves that showIfNeeded sets it back on.
        card.getConsentToggle().setToggleState (false, juce::dontSendNotification);
        ASSERT_TRUE (card.showIfNeeded());
        EXPECT_TRUE (card.isVisible());
        EXPECT_TRUE (card.getConsentToggle().getToggleState()) << "starts on each time it shows";

        if (! consent)
            click (card.getConsentToggle());

        EXPECT_EQ (card.getConsentToggle().getToggleState(), consent);
        click (card.getContinueButton());

        EXPECT_FALSE (card.isVisible());
        ASSERT_TRUE (finished.has_value());
        EXPECT_EQ (*finished, consent);

        const auto section = telemetrySection();
        // The fallback is the opposite of the expected value, so a missing key fails the check.
        EXPECT_EQ ((bool) section.getProperty ("telemetry_enabled", ! consent), consent);
        EXPECT_EQ (section.getProperty ("consent_version", {}).toString(), "2026-07-10");
        EXPECT_EQ (section.getProperty ("welcome_version", {}).toString(), "2026-08-26");
        EXPECT_EQ (section.getProperty ("install_id", {}).toString().isNotEmpty(), consent) << "an identifier only with consent";

        // Done: another card of the product does not show, and keeps its toggle as it is.
        WelcomeDialog again (telemetry, { description, {} });
        // With the welcome already recorded, showIfNeeded must return false and leave this
        // forced-off toggle as set.
        again.getConsentToggle().setToggleState (false, juce::dontSendNotification);
        EXPECT_FALSE (again.showIfNeeded());
        EXPECT_FALSE (again.isVisible());
        EXPECT_FALSE (again.getConsentToggle().getToggleState());
    }
}

TEST_F (Welcome, NotDueWithoutAWelcomeVersion)
{
    auto c = config();
    // Without a welcome version the card is never due.
    c.welcomeVersion = {};
    TelemetryClient telemetry (std::move (c));
    WelcomeDialog card (telemetry, { description, {} });

    EXPECT_FALSE (card.showIfNeeded());
    EXPECT_FALSE (card.isVisible());
}

TEST_F (Welcome, AnEmptyProductNameReadsProduct)
{
    // A name of only spaces counts as empty, and "Product" is shown in its place.
    TelemetryClient telemetry (config ("   "));
    WelcomeDialog card (telemetry, { description, {} });

    EXPECT_EQ (card.getName(), "Welcome to Product");
    EXPECT_EQ (card.getConsentToggle().getButtonText(), "Help improve Product");
}

// A settings file that cannot be written: the card still goes and the owner still hears of it;
// the choice is not remembered, so the card is due again.
TEST_F (Welcome, ContinueHidesTheCardWhenTheWriteFails)
{
    // Putting a plain file where the settings folder should be makes the later write fail.
    const auto blocked = settings::settingsFile ({ folder }).getParentDirectory();
    blocked.getParentDirectory().createDirectory();
    ASSERT_TRUE (blocked.replaceWithText ("a file where the folder should be"));

    TelemetryClient telemetry (config());
    WelcomeDialog card (telemetry, { description, {} });
    card.setSize (460, 378);

    bool finished = false;
    card.onFinished = [&finished] (bool) { finished = true; };

    ASSERT_TRUE (card.showIfNeeded());
    click (card.getContinueButton());

    EXPECT_FALSE (card.isVisible());
    EXPECT_TRUE (finished);
    // The failed write leaves the welcome still needed.
    EXPECT_TRUE (telemetry.isWelcomeNeeded());

    // Removes the blocking file so later runs can create the folder.
    blocked.deleteFile();
}

TEST_F (Welcome, CardBoundsAndLayout)
{
    TelemetryClient telemetry (config());
    WelcomeDialog card (telemetry, { description, {} });

    // Measures wrapped text the way the card is expected to: 13.5 pt, line spacing 2, word wrap.
    // Adding 0.999 before truncating rounds the height up to a whole pixel.
    const auto lineHeights = [] (const juce::String& text, int width)
    {
        auto font = juce::Font (13.5f);
        juce::AttributedString s;
        s.append (text, font);
        s.setLineSpacing (2.0f);
        s.setWordWrap (juce::AttributedString::byWord);
        juce::TextLayout layout;
        layout.createLayout (s, (float) width);
        return (int) (layout.getHeight() + 0.999f);
    };

    struct Row
    {
        const char* name;
        int width, height;
        int cardX, cardWidth;
    };

    // Cards keep 12 px from each side up to a cap of 540 px, and wider windows centre them. For
    // 400 wide: 400 − 24 = 376 at x 12. For 1000 wide: (1000 − 540) / 2 = 230.
    const Row rows[]
    {
        { "400 wide", 400, 378, 12, 376 },
        { "1000 wide", 1000, 700, 230, 540 },
        { "the editor", 460, 378, 12, 436 },
    };

    for (const auto& row : rows)
    {
        card.setSize (row.width, row.height);
        const auto bounds = card.cardBounds (card.getLocalBounds());
        // Text runs 18 px in from each card edge: 376 − 36 = 340 for the 400 wide row.
        const auto textWidth = row.cardWidth - 36;
        // The description gets at least 18 px. The consent sentence follows at its own height,
        // plus 151 px of fixed header, gaps, toggle and footer.
        const auto expectedHeight = std::max (18, lineHeights (description, textWidth))
                                  + lineHeights (TelemetryClient::consentDescription(), textWidth) + 151;

        EXPECT_EQ (bounds.getX(), row.cardX) << row.name;
        EXPECT_EQ (bounds.getWidth(), row.cardWidth) << row.name;
        EXPECT_EQ (bounds.getHeight(), expectedHeight) << row.name;
        // The card is centred in the height left after 4 px margins above and below.
        EXPECT_EQ (bounds.getY(), 4 + (row.height - 8 - expectedHeight) / 2) << row.name;

        // Blocks from the top of the content down; the buttons on the footer row.
        EXPECT_EQ (card.getDescriptionArea().getPosition(), bounds.getPosition() + juce::Point<int> (18, 45 + 10)) << row.name;
        EXPECT_EQ (card.getDescriptionArea().getWidth(), textWidth) << row.name;
        EXPECT_EQ (card.getPrivacyHeadingArea().getY(), card.getDescriptionArea().getBottom() + 6) << row.name;
        // The toggle sits 22 px tall under the privacy heading, with its bounds grown by 2 px on
        // each side.
        EXPECT_EQ (card.getConsentToggle().getBounds(), juce::Rectangle<int> (bounds.getX() + 18, card.getPrivacyHeadingArea().getBottom(), textWidth, 22).expanded (2)) << row.name;
        EXPECT_EQ (card.getConsentTextArea().getY(), card.getConsentToggle().getBottom() - 2) << row.name;
        // The footer is the card's last 40 px. Continue is 88 by 28 px, 18 px from the right edge
        // and 6 px below the footer's top.
        EXPECT_EQ (card.getContinueButton().getBounds(), juce::Rectangle<int> (bounds.getRight() - 18 - 88, bounds.getBottom() - 40 + 6, 88, 28)) << row.name;
        EXPECT_EQ (card.getTermsLink().getBounds(), juce::Rectangle<int> (bounds.getX() + 15, bounds.getBottom() - 40 + 6, 150, 28)) << row.name;
    }

    // Lower than the card wants: it takes the whole height and the last blocks get what is left.
    card.setSize (400, 120);
    // At 120 px high the card fills 120 − 8 = 112 px, and the consent text is left with no height.
    const auto bounds = card.cardBounds (card.getLocalBounds());
    EXPECT_EQ (bounds, juce::Rectangle<int> (12, 4, 376, 112));
    EXPECT_EQ (card.getConsentTextArea().getHeight(), 0);

    // Narrower than the link and Continue together: Continue takes the whole row.
    card.setSize (24 + 100, 378);
    // The card is 100 px wide here, and Continue takes all of its 100 − 36 = 64 px.
    EXPECT_EQ (card.getContinueButton().getWidth(), 64);
    EXPECT_EQ (card.getTermsLink().getWidth(), 0);
}

TEST_F (Welcome, PaintsBackdropCardAndBands)
{
    TelemetryClient telemetry (config());
    WelcomeDialog card (telemetry, { description, {} });
    card.setSize (460, 378);
    card.setVisible (true);

    for (bool dark : { true, false })
    {
        useTheme (dark);
        // Forces the card to pick up the newly chosen theme's colours before painting.
        card.sendLookAndFeelChange();

        const auto& p = currentPalette();
        const auto behind = p.colour (surface0);
        auto image = testing_gui::blankImage (460, 378, behind);
        {
            juce::Graphics g (image);
            card.paintEntireComponent (g, true);
        }

        const auto bounds = card.cardBounds (card.getLocalBounds());
        // The backdrop is expected to be the theme's scrim over surface0: mantle at 0.85 alpha
        // when dark, text at 0.42 alpha when light.
        const auto dimmed = behind.overlaidWith (dark ? p.colour (mantle).withAlpha (0.85f) : p.colour (text).withAlpha (0.42f));

        // Row 2 lies above the card, whose top is at least 4, so only the backdrop shows there.
        EXPECT_TRUE (testing_gui::isNear (image.getPixelAt (4, 2), dimmed)) << image.getPixelAt (4, 2);
        // 22 px down is the header band, in mantle. 60 px down is the body, in base.
        EXPECT_TRUE (testing_gui::isNear (image.getPixelAt (bounds.getRight() - 4, bounds.getY() + 22), p.colour (mantle)));
        EXPECT_TRUE (testing_gui::isNear (image.getPixelAt (bounds.getRight() - 4, bounds.getY() + 60), p.colour (base)));
        // countInk counts pixels unlike base, so more than 100 means glyphs were drawn.
        EXPECT_GT (testing_gui::countInk (image, card.getDescriptionArea(), p.colour (base)), 100) << "description";
        EXPECT_GT (testing_gui::countInk (image, card.getConsentTextArea(), p.colour (base)), 100) << "consent sentence";
        // Reducing the bounds by 3 leaves out the button's edge so that only its accent fill is
        // counted.
        EXPECT_GT (testing_gui::countNear (image, card.getContinueButton().getBounds().reduced (3), p.accentColour, 2), 500) << "accent fill";
    }

    // Puts back the dark theme that SetUp chooses.
    useTheme (true);
}

// A card lower than its text: the blocks at the bottom get what is left, and lines that do not
// fit are left out rather than drawn over the footer.
TEST_F (Welcome, ASqueezedCardDrawsNoTextOverItsFooter)
{
    struct Row
    {
        const char* name;
        int width, height;
    };

    // The first row leaves no room for the description and the second none for the consent
    // sentence. Either way, the text must stop above the footer.
    const Row rows[]
    {
        { "no room for the description", 400, 120 },
        { "no room for the consent sentence", 460, 200 },
    };

    TelemetryClient telemetry (config());
    WelcomeDialog card (telemetry, { description, {} });
    card.setVisible (true);

    for (const auto& row : rows)
    {
        card.setSize (row.width, row.height);
        const auto image = render (card);
        const auto bounds = card.cardBounds (card.getLocalBounds());
        const auto footerTop = bounds.getBottom() - 40;

        // The footer between the link and Continue, against its own empty left margin.
        const juce::Rectangle<int> gap (card.getTermsLink().getRight() + 2, footerTop + 2,
                                        card.getContinueButton().getX() - card.getTermsLink().getRight() - 4, 36);
        // The footer's colour is sampled 8 px in from the card's left edge, left of the link,
        // which starts at 15 px.
        const auto band = image.getPixelAt (bounds.getX() + 8, footerTop + 20);

        // A gap of at least 50 px keeps the zero-ink check from passing on an empty area.
        ASSERT_GT (gap.getWidth(), 50) << row.name;
        EXPECT_EQ (testing_gui::countInk (image, gap, band), 0) << row.name;
    }
}

// The terms link opens exactly its address through the kit's launcher; a hostile one starts
// nothing.
TEST_F (Welcome, TermsLinkOpensThroughTheKitsLauncher)
{
    RecordingBrowser browser;
    const auto planted = browser.bin.getChildFile ("planted");

    TelemetryClient telemetry (config());
    // The address carries shell metacharacters and a command that would create the planted file if
    // a shell ran it.
    WelcomeDialog hostile (telemetry, { description, "https://x/;>" + planted.getFullPathName() + ";`touch " + planted.getFullPathName() + "`" });
    click (hostile.getTermsLink());

    const juce::String terms ("https://tavoli.example/terms");
    WelcomeDialog card (telemetry, { description, terms });
    click (card.getTermsLink());

    // The only launch is the plain terms address; the other click started none.
    EXPECT_EQ (browser.waitForStarts (1), juce::StringArray (RecordingBrowser::startOf (terms)));
    EXPECT_FALSE (planted.exists());
}

TEST_F (Welcome, Screenshots)
{
    TelemetryClient telemetry (config());
    WelcomeDialog card (telemetry, { description, "https://tavoli.example/terms" });
    card.setSize (460, 378);
    card.setVisible (true);

    screenshots (card, "welcome", [] {});

    // Lower than the card wants: the consent sentence has no room left.
    card.setSize (460, 200);
    // The second set of screenshots is taken at 200 px high.
    screenshots (card, "welcome-squeezed", [] {});
}
