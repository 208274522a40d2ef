/*
 * Tests the product's help configuration and the help dialog built from it. The first test checks
 * every field that makeProductHelpConfig returns. The second sizes the dialog to the editor's 460
 * by 378 and checks, through the kit's base class, which controls are shown and how the text
 * blocks lay out. The third writes screenshots at the top of the scrolled content and further down
 * it.
 */
#include "editor/SostraHelpDialog.h"
#include "kit/ui/DialogTesting.h"
#include "plugin/ProductIdentity.h"

#include <gtest/gtest.h>

namespace
{
    // The expected quick-start body, kept verbatim; its newlines put each numbered step on its own
    // line, which the layout test relies on.
    const juce::String quickStart = "Place Sostra after your MIDI source and before an instrument. Sostra processes MIDI, not audio.\n"
                                    "1. Draw a note to the end of a looping clip.\n"
                                    "2. Leave Enabled on and start the DAW transport.\n"
                                    "3. Return the same pitch and channel within 30 ms to keep it held without a new attack.";
}

TEST (SostraHelp, Configuration)
{
    const auto config = makeProductHelpConfig();

    EXPECT_EQ (config.productName, "Sostra");
    EXPECT_EQ (config.version, "1.3.7");
    EXPECT_EQ (config.guideUrl, ProductIdentity::siteBase() + "/sostra/guide/");
    // The optional texts are all empty, and the next test checks that the matching kit controls
    // stay hidden.
    EXPECT_TRUE (config.mcpText.isEmpty());
    EXPECT_TRUE (config.creditsText.isEmpty());
    EXPECT_TRUE (config.extraLinkText.isEmpty());
    EXPECT_TRUE (config.extraLinkUrl.isEmpty());

    ASSERT_EQ (config.sections.size(), 2u);
    EXPECT_EQ (config.sections[0].title, "Quick start");
    EXPECT_EQ (config.sections[0].body, quickStart);
    EXPECT_EQ (config.sections[0].body.length(), 277);
    EXPECT_EQ (config.sections[1].title, "Re-arm notes");
    EXPECT_EQ (config.sections[1].body, "After changing instrument presets, press Re-arm Notes. Notes play again on the next incoming note-on.");

    // Neither section carries list items; both bodies are plain text.
    for (const auto& section : config.sections)
        EXPECT_TRUE (section.items.empty()) << section.title;
}

TEST (SostraHelp, WhatThePanelShows)
{
    SostraHelpDialog dialog;
    // Working through a tavoli::HelpDialog reference makes the checks read the kit's own members,
    // not anything the subclass adds.
    tavoli::HelpDialog& kit = dialog;
    kit.setSize (460, 378);
    auto& content = kit.content;

    EXPECT_TRUE (kit.getDocumentationButton().isVisible());
    EXPECT_EQ (kit.getDocumentationButton().getTooltip(), "Open Sostra user guide");
    EXPECT_EQ (content.telemetryToggle.getButtonText(), "Help improve Sostra");
    EXPECT_FALSE (content.copyIdButton.isVisible());
    EXPECT_FALSE (content.mcpLink.isVisible());
    EXPECT_FALSE (content.instanceIdLabel.isVisible());
    EXPECT_TRUE (content.mcpCard.isEmpty());
    EXPECT_FALSE (content.extraLink.isVisible());

    // "Quick start" heading and body, "Re-arm notes" heading and body, then Privacy: each of the
    // numbered steps starts a line of its own, so the body has at least four lines.
    ASSERT_GE (content.blocks.size(), 4u);
    EXPECT_EQ (content.blocks[0].y, 20.0f);
    EXPECT_GE (content.blocks[1].layout->getNumLines(), 4);

    // Deleting through the kit's type is safe.
    std::unique_ptr<tavoli::HelpDialog> owned = std::make_unique<SostraHelpDialog>();
    // Deleting through a base pointer is only well defined when the kit's class has a virtual
    // destructor.
    owned.reset();
}

TEST (SostraHelp, Screenshots)
{
    SostraHelpDialog dialog;
    dialog.setSize (460, 378);
    dialog.setVisible (true);
    // Update info is set so the screenshots show the dialog with an update on offer.
    dialog.setUpdateInfo ("1.4.0", "https://tavoli.example/download/sostra-1.4.0.exe");

    // Each lambda sets the viewport's scroll position before the capture: 0 for the top, and 400
    // for the later shot.
    testing_dialogs::screenshots (dialog, "help-sostra", [&dialog] { dialog.getViewport().setViewPosition (0, 0); });
    testing_dialogs::screenshots (dialog, "help-sostra-end", [&dialog] { dialog.getViewport().setViewPosition (0, 400); });
}
