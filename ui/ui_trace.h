#pragma once

namespace tmv14 {

// The environment variable that turns the UI trace on; unset or empty leaves it off.
inline constexpr char UiTraceVariable[] = "TMV14_UI_TRACE";

// When TMV14_UI_TRACE is set, prints to stderr one line "tmv14-ui <json>" each time the visible
// windows change: every window's class, title and texts, and every named control's place on the
// screen in device pixels, enabled and checked state, text, accessible name and focus. Lets a
// test that drives the real window with real input find controls and see their effects. Needs a
// QApplication; does nothing otherwise.
void StartUiTraceIfAsked();

}  // namespace tmv14
