// The help pane's text of a member row: the member's help (markup), the default value
// in bold and the member's role in a list entry's sort order and unique constraint.
#pragma once

#include "evaluators/member_info.h"
#include "win/types.h"

// The default value as the pane shows it: "true" or "false", numbers in decimal, an
// enumeration value's caption (its name without one), a dotted address, non-empty
// strings and hexadecimal bytes between double quotes, "(empty)" for an encrypted
// string. Empty when there is nothing to show (an empty string, an unnamed value,
// kinds without a value).
WString DefaultValueText(const MemberInfo& member);

// The help text, then "\n\nDefault value: [B]<default>[/B]" when there is a default
// text, then the sentence of the sort-key and unique flags. Empty for a member without
// help: such a row has neither a help toggle nor a pane.
WString ComposeHelpText(const MemberInfo& member);
