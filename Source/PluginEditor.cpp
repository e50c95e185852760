/*
 * Builds the fixed 1200 by 600 panel from the editorControls table: for each entry a title label
 * and one control (rotary knob, vertical fader or choice box), bound to its parameter in the
 * processor's value-tree state by an attachment the editor keeps while it lives. Children added
 * later paint on top, so the constructor adds the knobs first, then the titles and the other
 * controls, then the ON buttons. The ON buttons act as one radio group whose lit number is sent to
 * the processor as the active MvTarget and read back when a window opens. paint fits the board
 * artwork, and resized places everything at the table's rectangles.
 */
#include "PluginEditor.h"
#include "HalvoraVocabulary.h"
#include "gui/HalvoraColours.h"

#include "BinaryData.h"

using halvora::ControlKind;
using halvora::editorControls;

namespace
{
// Returns a null Image when no embedded resource has this name or its bytes do not decode; paint
// checks the board image for this and then draws only the panel fill.
juce::Image loadResourceImage (const char* name)
{
    // Filled in by getNamedResource; it stays 0 when no resource has this name.
    int size = 0;

    if (const auto* data = BinaryData::getNamedResource (name, size))
        return juce::ImageFileFormat::loadFrom (data, static_cast<size_t> (size));

    return {};
}

/** A fader's caption: the title in capitals, one letter a line, to read downwards. */
juce::String downwards (const juce::String& title)
{
    juce::StringArray letters;

    for (const auto letter : title.toUpperCase())
        letters.add (juce::String::charToString (letter));

    return letters.joinIntoString ("\n");
}
}

//==============================================================================
HalvoraAudioProcessorEditor::HalvoraAudioProcessorEditor (HalvoraAudioProcessor& p)
    : AudioProcessorEditor (&p),
      boardImage (loadResourceImage ("quillane_board_png")),
      knobSourceImage (loadResourceImage ("gold_knobs_png")),
      processorRef (p)
{
    setOpaque (true);

    // Every knob draws through the shared goldKnobLAF, which takes its artwork from this image.
    goldKnobLAF.knobImage = knobSourceImage;

    // The knobs lie lowest: the big ones' titles and the faders' captions reach over their
    // faces. Each box covers the foot of its title.
    for (size_t i = 0; i < editorControls.size(); ++i)
    {
        // titles, controls and editorControls share one index, and resized relies on it to place
        // each title with its control.
        styleTitle (titles[i], editorControls[i]);
        controls[i] = makeControl (editorControls[i]);

        // A component added later paints above its earlier siblings, hence two passes: the knobs
        // here, everything else in the next loop.
        if (editorControls[i].kind == ControlKind::knob)
            addAndMakeVisible (*controls[i]);
    }

    for (size_t i = 0; i < editorControls.size(); ++i)
    {
        addAndMakeVisible (titles[i]);

        if (editorControls[i].kind != ControlKind::knob)
            addAndMakeVisible (*controls[i]);
    }

    for (size_t i = 0; i < onButtons.size(); ++i)
    {
        // Numbers start at 1 because 0 is MvTarget::none, so onButtons[i] stands for the target
        // whose value is i + 1.
        styleOnButton (onButtons[i], static_cast<int> (i) + 1);
        addAndMakeVisible (onButtons[i]);
    }

    // A window reopened while the correction is on shows its button lit.
    updateOnButtonsFromProcessor();

    // Sized last, so that resized lays out the controls made above.
    setSize (1200, 600);
}

HalvoraAudioProcessorEditor::~HalvoraAudioProcessorEditor() = default;

//==============================================================================
std::unique_ptr<juce::Component> HalvoraAudioProcessorEditor::makeControl (const halvora::EditorControl& control)
{
    auto& state = processorRef.apvts;

    if (control.kind == ControlKind::choiceBox)
    {
        auto box = std::make_unique<juce::ComboBox>();
        // The items are filled in before the attachment exists, so the attachment's first sync
        // finds the item it has to select.
        styleBox (*box, control.paramID);
        boxAttachments.push_back (std::make_unique<ComboBoxAttachment> (state, control.paramID, *box));
        return box;
    }

    auto slider = std::make_unique<juce::Slider>();

    if (control.kind == ControlKind::knob)
        styleKnob (*slider);
    else
        styleFader (*slider);

    // The attachment keeps slider and parameter in step both ways; the vector holds it for as long
    // as the editor lives.
    sliderAttachments.push_back (std::make_unique<SliderAttachment> (state, control.paramID, *slider));
    return slider;
}

void HalvoraAudioProcessorEditor::styleKnob (juce::Slider& knob)
{
    knob.setLookAndFeel (&goldKnobLAF);
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The value bubble shows while the knob is dragged, is drawn in this editor, and hides 2000 ms
    // after.
    knob.setPopupDisplayEnabled (true, true, this, 2000);
    knob.setWantsKeyboardFocus (false);
    knob.setScrollWheelEnabled (true);
}

void HalvoraAudioProcessorEditor::styleFader (juce::Slider& fader)
{
    fader.setLookAndFeel (&faderLAF);
    fader.setSliderStyle (juce::Slider::LinearVertical);
    fader.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
}

void HalvoraAudioProcessorEditor::styleBox (juce::ComboBox& box, const char* paramID)
{
    const auto& choice = halvora::parameterRow (paramID);

    box.setJustificationType (juce::Justification::centred);
    box.setScrollWheelEnabled (true);

    for (const auto& [id, colour] : halvora::HalvoraColours::choiceBox())
        box.setColour (id, colour);

    // Item IDs start at 1 because a ComboBox keeps ID 0 for no selection: the table's first choice
    // is ID 1, its third ID 3.
    box.addItemList (juce::StringArray (choice.choices, choice.numChoices), 1);
    box.setLookAndFeel (&popupLAF);
    // A placeholder selection; the attachment made right after this in makeControl replaces it
    // with the parameter's value.
    box.setSelectedId (1, juce::dontSendNotification);
}

void HalvoraAudioProcessorEditor::styleTitle (juce::Label& title, const halvora::EditorControl& control)
{
    // A fader's caption stands beside it, in smaller letters reading downwards.
    const auto isCaption = control.kind == ControlKind::fader;

    title.setText (isCaption ? downwards (control.title) : juce::String (control.title), juce::dontSendNotification);
    title.setJustificationType (juce::Justification::centred);
    // Captions at 20 points fit beside a fader; every other title is 28 points.
    title.setFont (juce::Font (juce::FontOptions (isCaption ? 20.0f : 28.0f, juce::Font::bold)));
    title.setColour (juce::Label::textColourId, halvora::HalvoraColours::gold());
}

void HalvoraAudioProcessorEditor::styleOnButton (juce::TextButton& button, int number)
{
    button.setClickingTogglesState (true);
    button.setLookAndFeel (&onButtonLAF);
    button.setColour (juce::TextButton::textColourOffId, halvora::HalvoraColours::text());
    button.setColour (juce::TextButton::textColourOnId, halvora::HalvoraColours::text());
    button.onClick = [this, number] { onButtonClicked (number); };
}

//==============================================================================
void HalvoraAudioProcessorEditor::onButtonClicked (int number)
{
    // The button toggles on click, so by the time this runs its toggle state is already the new
    // one.
    auto& clicked = onButtons[static_cast<size_t> (number - 1)];
    // Stays 0 (none) when the click turned the lit button off, which switches the correction off.
    auto target = 0;

    if (clicked.getToggleState())
    {
        // Switch the others off quietly: their handlers must not run.
        for (auto& other : onButtons)
            if (&other != &clicked)
                other.setToggleState (false, juce::dontSendNotification);

        // Lighting button 3 while button 1 is lit leaves only 3 lit and sends target 3, keyButton.
        target = number;
    }

    // Button numbers equal the MvTarget values, so the cast is direct; the processor reads the new
    // target at its next block.
    processorRef.setActiveMvTarget (static_cast<HalvoraAudioProcessor::MvTarget> (target));
    repaint();
}

void HalvoraAudioProcessorEditor::updateOnButtonsFromProcessor()
{
    // A target of 0 leaves every button unlit; any other value lights only the button with that
    // number.
    const auto target = static_cast<int> (processorRef.getActiveMvTarget());

    for (size_t i = 0; i < onButtons.size(); ++i)
        onButtons[i].setToggleState (target == static_cast<int> (i) + 1, juce::dontSendNotification);
}

//==============================================================================
void HalvoraAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Filled first, so the bands beside the artwork, and the whole panel when the image did not
    // load, get this fill.
    g.fillAll (halvora::HalvoraColours::panel());

    if (! boardImage.isValid())
        return;

    // Fit the artwork without distortion, centred; the bands beside it stay black.
    const auto bounds = getLocalBounds().toFloat();
    const auto imageAspect = static_cast<float> (boardImage.getWidth()) / static_cast<float> (boardImage.getHeight());
    const auto boundsAspect = bounds.getWidth() / bounds.getHeight();
    juce::Rectangle<float> target;

    // A wider image fills the width and is centred vertically: 2000 by 800 (aspect 2.5) in 1200 by
    // 600 (aspect 2) gets height 480 at y 60; a narrower image fills the height and is centred
    // across.
    if (imageAspect > boundsAspect)
    {
        const auto height = bounds.getWidth() / imageAspect;
        target = { bounds.getX(), bounds.getY() + bounds.getHeight() / 2.0f - height / 2.0f, bounds.getWidth(), height };
    }
    else
    {
        const auto width = bounds.getHeight() * imageAspect;
        target = { bounds.getX() + bounds.getWidth() / 2.0f - width / 2.0f, bounds.getY(), width, bounds.getHeight() };
    }

    // The target rectangle already has the image's aspect, so stretching the image to fit it does
    // not distort.
    g.drawImage (boardImage, target, juce::RectanglePlacement::stretchToFit, false);
}

void HalvoraAudioProcessorEditor::resized()
{
    // Choice boxes take the ON buttons one by one, in the order they appear in editorControls.
    auto onButton = onButtons.begin();

    for (size_t i = 0; i < editorControls.size(); ++i)
    {
        // Fixed pixel rectangles from the table; nothing here scales with the editor's size.
        controls[i]->setBounds (editorControls[i].bounds.toRectangle());
        titles[i].setBounds (editorControls[i].titleBounds.toRectangle());

        // Each ON button sits just right of its box's title.
        if (editorControls[i].kind == ControlKind::choiceBox)
            (onButton++)->setBounds (titles[i].getRight() + 4, titles[i].getY(), 40, 22);
    }
}
