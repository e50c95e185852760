/*
 * Checks the plug-in editor through the fixture's inspector: window size, which controls exist,
 * their fixed bounds, which control takes a click where two overlap, how knobs, faders and boxes
 * bind to their parameters, and the titles' text and the knob picture. Each test gets a freshly
 * opened editor on its own processor from the fixture's SetUp, and finds controls by the names the
 * inspector builds from the parameter table. The parameterised suites pair a struct of expected
 * values with a table of rows, and each row becomes one test named after its name field.
 */
#include "editor/EditorFixture.h"
#include "HalvoraVocabulary.h"

TEST_F (EditorTest, FixedWindowOfTwelveHundredBySixHundred)
{
    EXPECT_EQ (editor->getWidth(), 1200);
    EXPECT_EQ (editor->getHeight(), 600);
    EXPECT_FALSE (editor->isResizable());
    EXPECT_TRUE (editor->isOpaque());
}

TEST_F (EditorTest, HoldsItsControlsTitlesAndOnButtonsAndNothingElse)
{
    // A control and its title per row of the panel's table, and the four ON buttons: 26
    // with the first release's eleven parameters.
    const auto expected = 2 * halvora::editorControls.size() + 4;
    const auto controls = inspect().controls();
    ASSERT_EQ (controls.size(), expected);
    // Comparing with the editor's child count as well shows that it holds no children beyond the
    // named ones, at least while no value popup is showing.
    EXPECT_EQ (editor->getNumChildComponents(), static_cast<int> (expected));

    for (const auto& [name, component] : controls)
    {
        // Each control must be a direct child of the editor and not nested in another component,
        // so its bounds below are in window coordinates.
        EXPECT_EQ (component->getParentComponent(), editor.get()) << name;
        EXPECT_TRUE (component->isVisible()) << name;
    }
}

//==============================================================================
struct ControlBounds
{
    const char* name;
    int x, y, w, h;
};

class EditorLayout : public EditorTest, public testing::WithParamInterface<ControlBounds>
{
};

TEST_P (EditorLayout, FixedBounds)
{
    const auto& c = GetParam();
    auto* control = inspect().control (c.name);
    ASSERT_NE (control, nullptr);
    // Bounds are compared exactly, as given, with no clipping to the window.
    EXPECT_EQ (control->getBounds(), juce::Rectangle<int> (c.x, c.y, c.w, c.h));

    // The layout is fixed pixels: a host that sizes the window differently moves nothing.
    editor->setSize (900, 700);
    EXPECT_EQ (control->getBounds(), juce::Rectangle<int> (c.x, c.y, c.w, c.h));
}

// A negative y puts the formant and gain knobs 30 pixels above the window's top edge. The range
// title spans y 40 to 68 and its box starts at 64, so the box covers the title's last four rows,
// which the stacking table probes.
const ControlBounds controlBounds[] {
    { "formantKnob", 325, -30, 150, 150 },
    { "gainKnob", 725, -30, 150, 150 },
    { "vibRateKnob", 100, 160, 300, 300 },
    { "vibDepthKnob", 800, 150, 300, 300 },
    { "morvelKnob", 530, 415, 140, 140 },
    { "formantLabel", 280, 128, 240, 28 },
    { "gainLabel", 680, 128, 240, 28 },
    { "vibRateLabel", 130, 393, 240, 28 },
    { "vibDepthLabel", 830, 383, 240, 28 },
    { "morvelLabel", 480, 563, 240, 28 },
    { "rangeLabel", 85, 40, 160, 28 },
    { "rangeBox", 60, 64, 210, 40 },
    { "voiceLabel", 955, 40, 160, 28 },
    { "voiceBox", 930, 64, 210, 40 },
    { "keyLabel", 85, 490, 160, 28 },
    { "keyBox", 60, 522, 210, 40 },
    { "scaleLabel", 955, 490, 160, 28 },
    { "scaleBox", 930, 522, 210, 40 },
    { "onButton1", 249, 40, 40, 22 },
    { "onButton2", 1119, 40, 40, 22 },
    { "onButton3", 249, 490, 40, 22 },
    { "onButton4", 1119, 490, 40, 22 },
    { "delayFader", 40, 140, 24, 320 },
    { "reverbFader", 1136, 140, 24, 320 },
    { "delayLabel", 72, 140, 32, 320 },
    { "reverbLabel", 1096, 140, 32, 320 },
};

// Test names come from each row's name field, so the names must be unique and may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P (Editor, EditorLayout, testing::ValuesIn (controlBounds),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
struct Overlap
{
    const char* what;
    int x, y;        // a point inside both controls
    const char* top; // the one that takes a click there
};

class EditorStacking : public EditorTest, public testing::WithParamInterface<Overlap>
{
};

TEST_P (EditorStacking, OverlapsGoToTheControlOnTop)
{
    const auto& c = GetParam();
    auto* top = inspect().control (c.top);
    ASSERT_NE (top, nullptr);

    // The window is visible in its host, as it must be to take a click at all; a box's
    // click lands on the text inside it, which counts as the box.
    editor->setVisible (true);
    // Both controls contain the point, so the result depends on the editor's child order, with the
    // topmost child winning.
    auto* hit = editor->getComponentAt (c.x, c.y);
    // A combo box's click can land on its inner text component, so a descendant of the expected
    // control also passes. On failure the message gives the bounds of whatever was hit.
    EXPECT_TRUE (hit == top || top->isParentOf (hit)) << (hit != nullptr ? hit->getBounds().toString() : "nothing");
}

// The knobs lie under the titles and captions that reach over their faces; each box lies
// over the foot of its title.
const Overlap overlaps[] {
    { "VibratoRateTitleOverItsKnob", 250, 400, "vibRateLabel" },
    { "VibratoDepthTitleOverItsKnob", 950, 395, "vibDepthLabel" },
    { "GainTitleOverVibratoDepthKnob", 850, 153, "gainLabel" },
    { "DelayCaptionOverVibratoRateKnob", 102, 300, "delayLabel" },
    { "ReverbCaptionOverVibratoDepthKnob", 1098, 300, "reverbLabel" },
    { "RangeBoxOverItsTitle", 165, 66, "rangeBox" },
    { "VoiceBoxOverItsTitle", 1035, 66, "voiceBox" },
};

INSTANTIATE_TEST_SUITE_P (Editor, EditorStacking, testing::ValuesIn (overlaps),
                          [] (const auto& testInfo) { return std::string (testInfo.param.what); });

//==============================================================================
/** A knob or fader: its parameter's range, step and default come from the table through
    the editor's layout; the text is the framework's, worked out from the step.
*/
struct SliderBinding
{
    const char* name;
    const char* defaultText;
    float elsewhere; // a value away from the default
};

class EditorSliders : public EditorTest, public testing::WithParamInterface<SliderBinding>
{
};

TEST_P (EditorSliders, TakeTheParameterRangeStepAndText)
{
    const auto& c = GetParam();
    // parameterOf throws if no table row builds this name, and slider throws if the named control
    // is not a Slider, so a wrong name fails the test instead of returning null.
    const auto& row = HalvoraEditorInspector::parameterOf (c.name);
    auto& slider = inspect().slider (c.name);

    // Ranges and steps are single-precision floats widened to double.
    EXPECT_NEAR (slider.getMinimum(), row.minimum, 1e-6);
    EXPECT_NEAR (slider.getMaximum(), row.maximum, 1e-6);
    // The step gets a tighter tolerance than the range because it is a much smaller number.
    EXPECT_NEAR (slider.getInterval(), row.step, 1e-7);
    EXPECT_NEAR (slider.getValue(), row.defaultValue, 1e-6);
    // The slider works out its decimal places from the interval. A 0.1 step, as the faders have,
    // gives one decimal, hence "0.0".
    EXPECT_EQ (slider.getTextFromValue (row.defaultValue), c.defaultText);
    EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::NoTextBox);

    EXPECT_TRUE (slider.isDoubleClickReturnEnabled());
    // The double-click return value must be the parameter's default, because the follow test
    // relies on it to reset the parameter.
    EXPECT_NEAR (slider.getDoubleClickReturnValue(), row.defaultValue, 1e-6);
}

TEST_P (EditorSliders, FollowTheParameterAndDoubleClickReturnsToDefault)
{
    const auto& c = GetParam();
    const auto& row = HalvoraEditorInspector::parameterOf (c.name);
    auto& slider = inspect().slider (c.name);

    // Host automation moves the control...
    set (row.id, c.elsewhere);
    // The looser tolerance leaves room for rounding between the parameter and the control.
    EXPECT_NEAR (slider.getValue(), c.elsewhere, 1e-4);

    // ...and a double-click on the control puts the parameter back to its default.
    const juce::Point<float> middle (slider.getLocalBounds().getCentre().toFloat());
    // The event carries two clicks at the slider's centre. The parameter reading the default
    // afterwards shows that the reset travels from the control back to the processor.
    slider.mouseDoubleClick (mouseEvent (slider, middle, middle, 2));
    EXPECT_NEAR (get (row.id), row.defaultValue, 1e-6);
    EXPECT_NEAR (slider.getValue(), row.defaultValue, 1e-6);
}

// Each elsewhere value must lie inside its range and on its step grid, since the control snaps to
// its interval and the follow test compares it with the value within 1e-4.
const SliderBinding sliderBindings[] {
    { "formantKnob", "0.000", 0.5f },
    { "gainKnob", "0.00", 12.0f },
    { "vibRateKnob", "5.000", 8.0f },
    { "vibDepthKnob", "0.00", 40.0f },
    { "morvelKnob", "0.500", 0.9f },
    { "delayFader", "0.0", 60.0f },
    { "reverbFader", "0.0", 25.0f },
};

INSTANTIATE_TEST_SUITE_P (Editor, EditorSliders, testing::ValuesIn (sliderBindings),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST_F (EditorTest, KnobsAreRotaryWithoutTextBoxOrFocusAndWithWheel)
{
    for (const auto* name : { "formantKnob", "gainKnob", "vibRateKnob", "vibDepthKnob", "morvelKnob" })
    {
        SCOPED_TRACE (name);
        auto& knob = inspect().slider (name);
        EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
        // Without keyboard focus a click on a knob leaves focus where it was, which the drag test
        // checks after the mouse is released.
        EXPECT_FALSE (knob.getWantsKeyboardFocus());
        EXPECT_TRUE (knob.isScrollWheelEnabled());
        // Every knob must share the editor's single gold knob look, which the test checks by
        // identity and not by equal settings.
        EXPECT_EQ (&knob.getLookAndFeel(), &inspect().goldKnobLAF());
    }
}

TEST_F (EditorTest, FadersAreVerticalAndMoveInTheirParameterSteps)
{
    for (const auto* name : { "delayFader", "reverbFader" })
    {
        SCOPED_TRACE (name);
        auto& fader = inspect().slider (name);
        EXPECT_EQ (fader.getSliderStyle(), juce::Slider::LinearVertical);
        EXPECT_EQ (&fader.getLookAndFeel(), &inspect().faderLAF());

        // A move to 33.33 lands on the 0.1 grid, in the control and in the parameter.
        fader.setValue (33.33, juce::sendNotificationSync);
        EXPECT_NEAR (fader.getValue(), 33.3, 1e-4);
        // The parameter side must land on the grid too, not only the control.
        EXPECT_NEAR (get (HalvoraEditorInspector::parameterOf (name).id), 33.3f, 1e-4f);
    }
}

TEST_F (EditorTest, DraggingAKnobShowsItsValuePopupInsideTheWindow)
{
    auto& knob = inspect().slider ("gainKnob");
    // The press is at the centre of the 150 x 150 knob.
    const juce::Point<float> start (75.0f, 75.0f);

    knob.mouseDown (mouseEvent (knob, start, start));
    auto* popup = knob.getCurrentPopupDisplay();
    ASSERT_NE (popup, nullptr);
    // The popup belongs to the editor and not to the desktop, so it is drawn inside the plug-in
    // window.
    EXPECT_EQ (popup->getParentComponent(), editor.get());
    EXPECT_TRUE (popup->isVisible());
    EXPECT_FALSE (popup->isOnDesktop());

    // 50 pixels up is a fifth of the default 250-pixel drag: 0.5 + 0.2 of -24..24 dB.
    const juce::Point<float> up (75.0f, 25.0f);
    // The drag event carries the press position, from which the slider measures the 50 pixels of
    // travel.
    knob.mouseDrag (mouseEvent (knob, up, start, 1, true));
    EXPECT_NEAR (get (halvora::ParamID::gain), 9.6f, 1e-3f);
    // The popup stays up for the whole drag and goes away only on release.
    EXPECT_NE (knob.getCurrentPopupDisplay(), nullptr);

    knob.mouseUp (mouseEvent (knob, up, start, 1, true));
    EXPECT_EQ (knob.getCurrentPopupDisplay(), nullptr);
    EXPECT_FALSE (knob.hasKeyboardFocus (true));
}

TEST_F (EditorTest, MouseWheelTurnsAKnob)
{
    auto& knob = inspect().slider ("gainKnob");
    const juce::Point<float> middle (75.0f, 75.0f);
    // The fields are deltaX, deltaY, reversed, smooth and inertial. A deltaY of 0.1 is a small
    // upward turn.
    juce::MouseWheelDetails wheel { 0.0f, 0.1f, false, false, false };

    // The default wheel step is 0.15 of the range per unit: 0.015 of 48 dB.
    knob.mouseWheelMove (wheelEvent (knob, middle), wheel);
    // Gain starts at its 0 dB default, so the turn gives 0 + 0.72.
    EXPECT_NEAR (get (halvora::ParamID::gain), 0.72f, 1e-3f);
    EXPECT_NEAR (knob.getValue(), 0.72, 1e-3);
}

//==============================================================================
struct BoxBinding
{
    const char* name;
    const char* id;
    int openAt;        // the parameter's choice index when the window opens
    const char* shown; // what the box shows then
};

class EditorBoxes : public EditorTest, public testing::WithParamInterface<BoxBinding>
{
};

TEST_P (EditorBoxes, ListTheParameterChoicesInOrder)
{
    const auto& c = GetParam();
    auto& box = inspect().box (c.name);
    // A box only makes sense on a choice parameter, and the cast fails for any other kind.
    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&testutil::param (processor, c.id));
    ASSERT_NE (choice, nullptr);

    ASSERT_EQ (box.getNumItems(), choice->choices.size());

    for (int i = 0; i < box.getNumItems(); ++i)
    {
        EXPECT_EQ (box.getItemText (i), choice->choices[i]);
        // Item IDs run from 1 because a combo box uses ID 0 for no selection, so item index i
        // carries ID i + 1.
        EXPECT_EQ (box.getItemId (i), i + 1);
    }

    // A fresh processor holds choice 0, so a new window shows the first name.
    EXPECT_EQ (box.getText(), choice->choices[0]);
}

TEST_P (EditorBoxes, OpenOnTheParameterCurrentChoice)
{
    const auto& c = GetParam();
    // The window is closed before the change, so the new editor can only learn the value when it
    // is built.
    close();
    set (c.id, static_cast<float> (c.openAt));
    open();

    auto& box = inspect().box (c.name);
    EXPECT_EQ (box.getText(), c.shown);
    EXPECT_EQ (box.getSelectedItemIndex(), c.openAt);
}

TEST_P (EditorBoxes, ChoosingAnItemSetsTheParameter)
{
    const auto& c = GetParam();
    auto& box = inspect().box (c.name);

    box.setSelectedItemIndex (c.openAt, juce::sendNotificationSync);
    // A choice parameter's plain value is its index as a float, so it is rounded before the
    // comparison.
    EXPECT_EQ (juce::roundToInt (get (c.id)), c.openAt);

    // And the host's change comes back to the box.
    set (c.id, 0.0f);
    // The host's change must reach the box synchronously, because the test runs no message loop
    // before it checks.
    EXPECT_EQ (box.getSelectedItemIndex(), 0);
}

// Each openAt is non-zero, so the open and choose tests can tell it apart from the default 0. It
// must also index an existing name, and shown is taken from the same name array.
const BoxBinding boxBindings[] {
    { "rangeBox", halvora::ParamID::range, 3, halvora::rangeNames[3] },
    { "voiceBox", halvora::ParamID::voice, 1, halvora::voiceNames[1] },
    { "keyBox", halvora::ParamID::key, 2, halvora::keyNames[2] },
    { "scaleBox", halvora::ParamID::scale, 4, halvora::scaleNames[4] },
};

INSTANTIATE_TEST_SUITE_P (Editor, EditorBoxes, testing::ValuesIn (boxBindings),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST_F (EditorTest, BoxesAreCentredBlackAndGoldWithThePopupLook)
{
    // Only these IDs use the framework's named gold (0xFFFFD700), not the product gold.
    const std::pair<int, juce::Colour> boxColours[] {
        { juce::ComboBox::backgroundColourId, juce::Colour (0xFF000000) },
        { juce::ComboBox::outlineColourId, juce::Colour (0xFFFFD700) },
        { juce::ComboBox::textColourId, juce::Colour (0xFFFFFFFF) },
        { juce::ComboBox::arrowColourId, juce::Colour (0xFFFFD700) },
        { juce::ComboBox::buttonColourId, juce::Colour (0xFF000000) },
        { juce::PopupMenu::backgroundColourId, juce::Colour (0xFF000000) },
        { juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xFFFFD700) },
        { juce::PopupMenu::highlightedTextColourId, juce::Colour (0xFF000000) },
        { juce::PopupMenu::textColourId, juce::Colour (0xFFFFFFFF) },
    };

    for (const auto* name : { "rangeBox", "voiceBox", "keyBox", "scaleBox" })
    {
        SCOPED_TRACE (name);
        auto& box = inspect().box (name);
        EXPECT_EQ (box.getJustificationType().getFlags(), juce::Justification::centred);
        EXPECT_EQ (&box.getLookAndFeel(), &inspect().popupLAF());

        for (const auto& [id, colour] : boxColours)
        {
            // isColourSpecified shows that the box sets each colour on itself, so these colours do
            // not come from the popup look's defaults.
            EXPECT_TRUE (box.isColourSpecified (id)) << juce::String::toHexString (id);
            EXPECT_EQ (box.findColour (id), colour) << juce::String::toHexString (id);
        }
    }
}

TEST_F (EditorTest, MouseWheelStepsThroughABox)
{
    auto& box = inspect().box ("keyBox");
    const juce::Point<float> middle (100.0f, 20.0f);

    // Each 0.2 of wheel is one item; scrolling down moves to the next.
    box.mouseWheelMove (wheelEvent (box, middle), { 0.0f, -0.3f, false, false, false });
    // The key box starts at choice 0. A turn of -0.3 passes the 0.2 mark once, so it moves exactly
    // one item, to keyNames[1].
    EXPECT_EQ (box.getText(), halvora::keyNames[1]);
}

//==============================================================================
struct LabelText
{
    const char* name;
    const char* text;
    float height;
};

class EditorLabels : public EditorTest, public testing::WithParamInterface<LabelText>
{
};

TEST_P (EditorLabels, BoldGoldCentredText)
{
    const auto& c = GetParam();
    auto& label = inspect().label (c.name);

    EXPECT_EQ (label.getText(), c.text);
    // The title colour must be the product gold and not the named gold that the boxes use.
    EXPECT_EQ (label.findColour (juce::Label::textColourId), design::gold);
    EXPECT_EQ (label.getJustificationType().getFlags(), juce::Justification::centred);
    EXPECT_TRUE (label.getFont().isBold());
    // Captions are 20 pixels high, and the paint tests rely on that height for their
    // one-letter-per-line stacking.
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), c.height);

    // Titles draw with the default look; the editor sets none on itself.
    EXPECT_EQ (&label.getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());
}

const LabelText labelTexts[] {
    { "formantLabel", "Formant", 28.0f },
    { "gainLabel", "Gain", 28.0f },
    { "vibRateLabel", "Vibrato Rate", 28.0f },
    { "vibDepthLabel", "Vibrato Depth", 28.0f },
    { "morvelLabel", "Morvel", 28.0f },
    { "rangeLabel", "Range", 28.0f },
    { "voiceLabel", "Voice", 28.0f },
    { "keyLabel", "Key", 28.0f },
    { "scaleLabel", "Scale", 28.0f },
    { "delayLabel", "D\nE\nL\nA\nY", 20.0f },
    { "reverbLabel", "R\nE\nV\nE\nR\nB", 20.0f },
};

INSTANTIATE_TEST_SUITE_P (Editor, EditorLabels, testing::ValuesIn (labelTexts),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST_F (EditorTest, KnobLookSharesTheDecodedKnobPicture)
{
    const auto& knobImage = inspect().goldKnobLAF().knobImage;
    ASSERT_TRUE (knobImage.isValid());
    EXPECT_EQ (knobImage.getWidth(), 500);
    EXPECT_EQ (knobImage.getHeight(), 500);

    // One set of pixels for the editor and the look.
    EXPECT_TRUE (knobImage == inspect().knobSourceImage());

    ASSERT_TRUE (inspect().boardImage().isValid());
    // The board picture's 1850 x 1152 size is the one the background fit cases use for the shipped
    // window.
    EXPECT_EQ (inspect().boardImage().getBounds(), juce::Rectangle<int> (0, 0, 1850, 1152));
}
