/*
 * Implements SettingsTarget for SettingsStore. readsettings hands this object to the store, which
 * calls applyRecord for each record it reads. Each record copies one field of the values into the
 * editor state, the text box or the window measures. writesettings goes the other way, collecting
 * currentSettings from those same places and passing it to the store.
 */
#include "settingsbinding.h"

#include "core/editorstate.h"
#include "platform/textbox.h"
#include "settings/settingsstore.h"
#include "windowmeasures.h"

namespace ruko {

SettingsBinding::SettingsBinding(EditorState &state, TextBox &text1, WindowMeasures &measures,
                                 SettingsStore &store)
    : m_state(state), m_text1(text1), m_measures(measures), m_settings(store)
{
}

void SettingsBinding::readsettings()
{
    m_settings.readsettings(*this);
}

// `slot` matters only for the three snippet records, where it indexes the per-slot arrays, so it
// must lie in 0..kSlotCount-1 there.
bool SettingsBinding::applyRecord(SettingsRecord record, int slot, const SettingsValues &v)
{
    switch (record) {
    case RecJset:
        m_state.jset = v.jset;
        break;
    case RecJdir:
        m_state.jdir = v.jdir;
        break;
    case RecVset:
        m_state.vset = v.vset;
        break;
    case RecVdir:
        m_state.vdir = v.vdir;
        break;
    case RecAph:
        m_state.aph = v.aph;
        break;
    case RecApw:
        m_state.apw = v.apw;
        break;
    case RecWidth:
        m_measures.setOuterWidthTwips(v.width);
        break;
    case RecHeight:
        m_measures.setOuterHeightTwips(v.height);
        break;
    case RecTop:
        m_measures.setTopTwips(v.top);
        break;
    case RecLeft:
        m_measures.setLeftTwips(v.left);
        // This is the only record that can return false: the window is placed as soon as the left
        // edge is set, using the width, height and top set so far.
        return m_measures.placeOnAScreen();
    // Both font name records set the same font name.
    case RecFontName1:
    case RecFontName2:
        m_text1.setFontName(v.fontName);
        break;
    case RecBold:
        m_text1.setFontBold(v.fontBold);
        break;
    case RecItalic:
        m_text1.setFontItalic(v.fontItalic);
        break;
    case RecFontSize:
        m_text1.setFontSize(v.fontSize);
        break;
    case RecForeColor:
        m_text1.setForeColor(v.foreColor);
        break;
    case RecBackColor:
        m_text1.setBackColor(v.backColor);
        break;
    case RecSnippetText:
        m_state.bttext[slot] = v.bttext[slot];
        break;
    case RecSnippetLabel:
        m_state.btlabel[slot] = v.btlabel[slot];
        break;
    case RecSnippetBack:
        m_state.btback[slot] = v.btback[slot];
        break;
    }
    return true;
}

SettingsValues SettingsBinding::currentSettings() const
{
    SettingsValues v;
    v.jset = m_state.jset;
    v.jdir = m_state.jdir;
    v.vset = m_state.vset;
    v.vdir = m_state.vdir;
    v.aph = m_state.aph;
    v.apw = m_state.apw;
    // The measures are converted to float for the values record.
    const OuterTwips outer = m_measures.current();
    v.width = float(outer.width);
    v.height = float(outer.height);
    v.top = float(outer.top);
    v.left = float(outer.left);
    v.fontName = m_text1.fontName();
    v.fontBold = m_text1.fontBold();
    v.fontItalic = m_text1.fontItalic();
    v.fontSize = m_text1.fontSize();
    v.foreColor = m_text1.foreColor();
    v.backColor = m_text1.backColor();
    // Every slot is copied, whether or not it holds a snippet.
    for (int i = 0; i < kSlotCount; ++i) {
        v.bttext[i] = m_state.bttext[i];
        v.btlabel[i] = m_state.btlabel[i];
        v.btback[i] = m_state.btback[i];
    }
    return v;
}

void SettingsBinding::writesettings()
{
    m_settings.writesettings(currentSettings());
}

} // namespace ruko
