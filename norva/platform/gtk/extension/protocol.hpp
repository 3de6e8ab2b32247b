#pragma once
// What the web process extension and the window's process say to each other.
// Shared by the extension and messages_gtk.cpp; nothing else needs it.

namespace norva::platform::gtk::wire {

// Start-up data the extension gets from the web context: "(st)", the name of
// the fallback entry point on each frame's window ("ipc") and the largest
// message text in bytes.
inline constexpr const char* kInitType = "(st)";

// A frame's message to the view: "(say)", the frame's URL and the text as
// UTF-8 bytes.
inline constexpr const char* kPostMessage = "norva.post-message";
inline constexpr const char* kPostMessageType = "(say)";

// The reply: "ay", a script to run in the frame that posted the message, or
// no parameters when the message gets no answer.
inline constexpr const char* kAnswerReply = "norva.answer";

}  // namespace norva::platform::gtk::wire
