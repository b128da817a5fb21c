// What a member-map page asks of its member map before it builds any window.
#pragma once

class MemberMapEvaluator;

// Some nested section (in the member map's key order) has a page of its own in the
// navigation tree (it is not drawn inside this page and has no dialog of its own), or
// is drawn inside this page and has sub-pages itself.
bool MemberMapHasSubPages(MemberMapEvaluator& evaluator);

// Some member has a help text, or is a nested section recorded as a member map whose
// own HasHelp is true: the top page then shows "Expand / Collapse all help".
bool MemberMapHasHelp(MemberMapEvaluator& evaluator);
