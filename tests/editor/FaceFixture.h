/*
 * Gives each test its own processor and face, and records what the face asks of the desktop. SetUp
 * fills the shared qlui::desktop() hooks with lambdas that store each request, with its callback
 * where it has one; a test inspects the record, then calls the callback to give an answer. The
 * hooks are global and capture the fixture, so TearDown must reset them before it goes away. The
 * mouse helpers call the face's handlers directly.
 */
#pragma once

// A face on a fresh processor, with the desktop's doors replaced so a test sees every menu,
// dialog, chooser and reveal the face asks for, and answers them later as a user would.
#include "tests/TestSupport.h"
#include "tests/editor/MenuProbe.h"

#include "editor/face/Content.h"
#include "editor/face/DesktopSeams.h"

#include <memory>

namespace qltest
{
struct CapturedMenu
{
    juce::PopupMenu menu;
    juce::Rectangle<int> screenArea;
    int minimumWidth = 0;
    std::function<void (int)> answer;
};

struct CapturedDialog
{
    qlui::TextDialog dialog;
    std::function<void (int, juce::String)> answer;
};

class FaceFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        freshUserData();
        // The hooks are in place before the face is built, so even a request made during its
        // construction is recorded.
        auto& d = qlui::desktop();
        d.showMenuWith = [this] (juce::PopupMenu m, juce::PopupMenu::Options o, std::function<void (int)> cb)
        { menus.push_back ({ std::move (m), o.getTargetScreenArea(), o.getMinimumWidth(), std::move (cb) }); };
        // Returns null because no dialog component is created; the stored callback is the only way
        // to answer.
        d.showTextDialog = [this] (const qlui::TextDialog& dlg, juce::Component*, std::function<void (int, juce::String)> cb)
            -> juce::Component* { dialogs.push_back ({ dlg, std::move (cb) }); return nullptr; };
        d.showMessage = [this] (const juce::String& title, const juce::String& text, juce::Component*) -> juce::Component*
        { messages.add (title + "|" + text); return nullptr; };
        d.launchChooser = [this] (juce::FileChooser& fc, int, std::function<void (juce::File)> cb)
        { juce::ignoreUnused (fc); choosers.push_back (std::move (cb)); };
        d.reveal = [this] (const juce::File& f) { revealed.add (f.getFullPathName()); };
        d.dismissMenus = [this] { ++menuDismissals; };

        processor = std::make_unique<QueldProcessor>();
        face = std::make_unique<qlui::Content> (processor.get());
    }

    void TearDown() override
    {
        // The face holds a raw pointer to the processor, so it goes first. The hooks are reset
        // last, which keeps the real desktop out of reach while the face is being destroyed.
        face.reset();
        processor.reset();
        qlui::resetDesktopSeams();
    }

    ql::Session& session() { return processor->session; }
    size_t undoSteps() const { return processor->undoStack.size(); }

    // The press position is always p itself, even for a drag, so the event reports no distance
    // from its start. A handler under test has to remember where the mouse went down.
    juce::MouseEvent event (juce::Point<float> p, bool right = false, int clicks = 1, bool dragged = false) const
    {
        auto mods = right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 face.get(), face.get(), juce::Time::getCurrentTime(), p,
                                 juce::Time::getCurrentTime(), clicks, dragged);
    }

    void press (float x, float y, bool right = false)
    {
        face->mouseDown (event ({ x, y }, right));
        face->mouseUp (event ({ x, y }, right));
    }

    void drag (float x, float y, float toY)
    {
        face->mouseDown (event ({ x, y }));
        face->mouseDrag (event ({ x, toY }, false, 1, true));
        face->mouseUp (event ({ x, toY }, false, 1, true));
    }

    // Needs at least one recorded menu, as back() on an empty vector is undefined.
    std::vector<MenuRow> lastMenuRows() const { return rowsOf (menus.back().menu); }

    std::unique_ptr<QueldProcessor> processor;
    std::unique_ptr<qlui::Content> face;
    std::vector<CapturedMenu> menus;
    std::vector<CapturedDialog> dialogs;
    std::vector<std::function<void (juce::File)>> choosers;
    juce::StringArray messages, revealed;
    int menuDismissals = 0;
};
} // namespace qltest
