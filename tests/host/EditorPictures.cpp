// Paints Sostra's editor headless, from the shared code, in the states the VST3 host test
// drives the plug-in's window through, so that the host test knows what its screen captures
// should show and where to click.
//
//   SostraEditorPictures <folder>
//
// writes into the folder: welcome.png (the editor as it opens on first use), main.png (after
// Continue on the welcome card), help.png (after a click on "?"), support.png (after a click on
// the help panel's e-mail button), supportTyped.png (with "keys stay" in its address field), and
// points.json with the centres of Continue, "?", "Enabled", "Theme", "Display" and that e-mail
// button in the editor's pixels.
#include "editor/TenuvoEditor.h"
#include "kit/ui/HelpDialog.h"
#include "kit/ui/SupportDialog.h"
#include "kit/ui/WelcomeDialog.h"
#include "support/TemporaryHome.h"
#include "support/TestFont.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    juce::Image render (juce::Component& editor)
    {
        juce::Image image (juce::Image::RGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        editor.paintEntireComponent (g, true);
        return image;
    }

    bool write (const juce::Image& image, const juce::File& file)
    {
        file.deleteFile();
        auto out = file.createOutputStream();
        return out != nullptr && juce::PNGImageFormat().writeImageToStream (image, *out);
    }

    juce::var point (juce::Component& editor, juce::Component& c)
    {
        const auto p = editor.getLocalPoint (&c, c.getLocalBounds().getCentre());
        return juce::Array<juce::var> { p.x, p.y };
    }

    juce::Component* findNamed (juce::Component& root, const juce::String& name)
    {
        for (auto* child : root.getChildren())
        {
            if (child->getName() == name)
                return child;

            if (auto* inner = findNamed (*child, name))
                return inner;
        }

        return nullptr;
    }

    int paint (const juce::File& folder)
    {
        TenuvoProcessor processor;
        std::unique_ptr<juce::AudioProcessorEditor> created (processor.createEditor());
        auto* editor = dynamic_cast<TenuvoEditor*> (created.get());
        auto* welcome = editor != nullptr ? editor->getWelcomeDialog() : nullptr;
        auto* help = editor != nullptr ? dynamic_cast<juce::Button*> (findNamed (*editor, "?")) : nullptr;
        auto* enabled = editor != nullptr ? findNamed (*editor, "Enabled") : nullptr;
        auto* theme = editor != nullptr ? findNamed (*editor, "Theme") : nullptr;
        auto* display = editor != nullptr ? findNamed (*editor, "Display") : nullptr;

        if (welcome == nullptr || help == nullptr || enabled == nullptr || theme == nullptr || display == nullptr
            || ! welcome->isVisible())
            return 2;

        auto& continueButton = welcome->getContinueButton();
        auto* object = new juce::DynamicObject();
        object->setProperty ("continue", point (*editor, continueButton));
        object->setProperty ("help", point (*editor, *help));
        object->setProperty ("enabled", point (*editor, *enabled));
        object->setProperty ("theme", point (*editor, *theme));
        object->setProperty ("display", point (*editor, *display));

        bool ok = write (render (*editor), folder.getChildFile ("welcome.png"));
        continueButton.onClick();
        ok = ok && write (render (*editor), folder.getChildFile ("main.png"));
        help->onClick();
        ok = ok && write (render (*editor), folder.getChildFile ("help.png"));

        auto* helpDialog = editor->getHelpDialog();
        auto* supportDialog = editor->getSupportDialog();

        if (helpDialog == nullptr || supportDialog == nullptr)
            return 2;

        auto& emailButton = helpDialog->getEmailButton();
        object->setProperty ("email", point (*editor, emailButton));
        emailButton.onClick();
        ok = ok && supportDialog->isVisible() && write (render (*editor), folder.getChildFile ("support.png"));
        supportDialog->getEmailEditor().setText ("keys stay", false);
        ok = ok && write (render (*editor), folder.getChildFile ("supportTyped.png"))
                && folder.getChildFile ("points.json").replaceWithText (juce::JSON::toString (juce::var (object)));

        return ok ? 0 : 1;
    }
}

int main (int argc, char** argv)
{
    if (argc != 2)
        return 2;

    // The font the host test's plug-in renders with.
    if (! testing_fonts::useOnlyTheTestFont())
        return 1;

    // The settings of a first use, away from the caller's.
    TemporaryHome home;
    juce::ScopedJuceInitialiser_GUI juceInit;
    const juce::File folder (juce::String::fromUTF8 (argv[1]));
    return folder.createDirectory() ? paint (folder) : 1;
}
