#pragma once

#include <QString>

namespace gui {

// A contact's three modes as the contact list and the Call Details window name them.
enum class ContactMode { Answer, Events, Actions };

// The language text that names a contact's mode value, 0 when the value names none. The answering
// mode reads as a number (1 default, 2 drop the call, 3 do nothing, 4 specific answer); the events
// and actions modes as text ("1" default, "2" do nothing, "3" specific).
int contactModeText(ContactMode mode, const QString& value);

} // namespace gui
