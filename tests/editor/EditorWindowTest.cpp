// The editor in a real window on the tests' display (the CTest fixture "display"): what the
// screen shows is read back and checked where the layout puts things.
#include "EditorHarness.h"
#include "kit/ui/ColourMeasures.h"
#include "kit/ui/Palette.h"
#include "support/MessagePump.h"
#include "support/Pixels.h"
#include "support/ScreenCapture.h"
#include "support/Screenshots.h"
#include "support/ShownWindow.h"

#include <gtest/gtest.h>

using namespace testing_editor;
using namespace tavoli::theme;

using testing_screenshots::save;

TEST (EditorWindow, ShowsCardSpiralDotsAndLabelsWhereTheLayoutPutsThem)
{
    ASSERT_TRUE (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty())
        << "run on the tests' display (tests/support/test-display.sh)";

    apply ({ 0, 0 }, true);

    for (int scale : { 1, 2 })
    {
        SCOPED_TRACE (juce::String (scale) + "x");

        Harness harness;
        harness.holdNotes ({ 60, 67 });
        auto& editor = harness.openEditor();
        editor.setSize (460 * scale, 378 * scale);

        // The window as a host shows it, put on the desktop once it has its final size; read
        // where the window manager has put it.
        testing_window::ShownWindow shown (editor);
        ASSERT_TRUE (shown.waitUntilShowing()) << "the window never showed";

        const auto peerScale = (float) shown.window.getPeer()->getPlatformScaleFactor();
        const auto toShot = [&] (float x, float y)
        {
            return juce::Point<int> ((int) (x * (float) scale * peerScale), (int) (y * (float) scale * peerScale));
        };

        // Read the editor's area of the screen back until it shows at full size and painted;
        // the time-out only guards against a hang.
        juce::Image shot;
        const auto cardPoint = toShot (213.0f, 100.0f), farCorner = toShot (459.0f, 377.0f);
        message_pump::until ([&]
        {
            message_pump::run (100);
            shot = testing_screen::capture ((shown.screenBounds (editor).toFloat() * peerScale).toNearestInt());
            return shot.getBounds().contains (farCorner)
                && testing_gui::isNear (shot.getPixelAt (cardPoint.x, cardPoint.y), currentPalette().colour (mantle));
        }, 10000);

        save (shot, "editor-window-" + juce::String (scale) + "x.png");

        ASSERT_GE (shot.getWidth(), (int) (460.0f * (float) scale * peerScale)) << "window narrower than the editor";

        const auto at = [&] (float x, float y) { const auto p = toShot (x, y); return shot.getPixelAt (p.x, p.y); };
        const auto area = [&] (juce::Rectangle<int> r)
        {
            const auto tl = toShot ((float) r.getX(), (float) r.getY()), br = toShot ((float) r.getRight(), (float) r.getBottom());
            return juce::Rectangle<int>::leftTopRightBottom (tl.x, tl.y, br.x, br.y);
        };

        const auto& p = currentPalette();
        const auto dot = ensureContrast (p.accentColour, p.colour (mantle), 3.0f);
        const auto tolerance = 3;

        EXPECT_TRUE (testing_gui::isNear (at (5, 30), p.colour (base), tolerance)) << "header: " << at (5, 30);
        EXPECT_TRUE (testing_gui::isNear (at (20, 80), p.colour (surface0), tolerance)) << "main panel: " << at (20, 80);
        EXPECT_TRUE (testing_gui::isNear (at (213, 100), p.colour (mantle), tolerance)) << "card: " << at (213, 100);
        EXPECT_TRUE (testing_gui::isNear (at (30, 180), p.colour (mantle), tolerance)) << "card's left edge inside";
        EXPECT_TRUE (testing_gui::isNear (at (24, 180), p.colour (surface0), tolerance)) << "outside the card";

        // Dots of the held notes: C at the top of ring 4, G one slot clockwise; D is not held.
        const juce::Rectangle<float> spiralBounds (38.0f, 96.0f, 170.0f, 170.0f);
        for (auto [note, held] : { std::pair { 60, true }, std::pair { 67, true }, std::pair { 62, false } })
        {
            const auto c = NoteSpiral::dotCentre (note, spiralBounds);
            EXPECT_EQ (testing_gui::isNear (at (c.x, c.y), dot, 6), held) << "note " << note << ": " << at (c.x, c.y);
        }

        // Labels: ink where the layout puts text, none in the gaps.
        EXPECT_GT (testing_gui::countInk (shot, area ({ 218, 112, 202, 40 }), p.colour (mantle)), 100 * scale) << "title";
        EXPECT_GT (testing_gui::countInk (shot, area ({ 218, 160, 202, 66 }), p.colour (mantle)), 150 * scale) << "description";
        EXPECT_GT (testing_gui::countNear (shot, area ({ 218, 232, 202, 18 }),
                                           ensureContrast (p.accentColour, p.colour (mantle), 4.5f), 8), 20 * scale) << "status in the accent";
        EXPECT_EQ (testing_gui::countInk (shot, area ({ 218, 153, 202, 6 }), p.colour (mantle), 3), 0) << "gap under the title";
        EXPECT_GT (testing_gui::countInk (shot, area ({ 152, 308, 164, 36 }), p.colour (surface0)), 100 * scale) << "hints";
        EXPECT_GT (testing_gui::countInk (shot, area ({ 39, 14, 150, 30 }), p.colour (base)), 150 * scale) << "brand title";
    }
}
