#pragma once

#include "kit/ui/HelpDialog.h"

/** Sostra's help configuration for the kit's help and privacy panel, built fresh on each call. */
tavoli::HelpDialog::Config makeProductHelpConfig();

/** The kit's help and privacy panel with Sostra's content. */
class SostraHelpDialog : public tavoli::HelpDialog
{
public:
    SostraHelpDialog();
};
