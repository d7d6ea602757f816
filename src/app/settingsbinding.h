#pragma once

#include "settings/settingsfile.h"

namespace ruko {

struct EditorState;
class SettingsStore;
class TextBox;
class WindowMeasures;

// Between st.dat and the window: each record read goes to the editor state, the
// text box or the window's measures; what is written is taken from them.
class SettingsBinding : private SettingsTarget
{
public:
    SettingsBinding(EditorState &state, TextBox &text1, WindowMeasures &measures,
                    SettingsStore &store);

    void readsettings();
    void writesettings();
    // The values st.dat would receive now.
    SettingsValues currentSettings() const;

private:
    bool applyRecord(SettingsRecord record, int slot, const SettingsValues &values) override;

    EditorState &m_state;
    TextBox &m_text1;
    WindowMeasures &m_measures;
    SettingsStore &m_settings;
};

} // namespace ruko
