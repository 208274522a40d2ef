/*
 * Fills the kit help panel's configuration with Sostra's name, version, guide address and two help
 * sections. The dialog is built from that config, so each SostraHelpDialog gets a config made
 * afresh.
 */
#include "SostraHelpDialog.h"

#include "plugin/ProductIdentity.h"

tavoli::HelpDialog::Config makeProductHelpConfig()
{
    tavoli::HelpDialog::Config config;
    config.productName = ProductIdentity::name;
    config.version = ProductIdentity::version;
    // The guide address joins the site base, the product slug and /guide/ with slashes.
    config.guideUrl = ProductIdentity::siteBase() + "/" + ProductIdentity::slug + "/guide/";

    // Each section gives a title and a body. The Quick start lines are joined with newlines into
    // one body.
    config.sections = {
        { "Quick start",
          juce::StringArray ({ "Place Sostra after your MIDI source and before an instrument. Sostra processes MIDI, not audio.",
                               "1. Draw a note to the end of a looping clip.",
                               "2. Leave Enabled on and start the DAW transport.",
                               "3. Return the same pitch and channel within 30 ms to keep it held without a new attack." })
              .joinIntoString ("\n"),
          {} },
        { "Re-arm notes",
          "After changing instrument presets, press Re-arm Notes. Notes play again on the next incoming note-on.",
          {} },
    };

    return config;
}

SostraHelpDialog::SostraHelpDialog()
    : tavoli::HelpDialog (makeProductHelpConfig())
{
}
