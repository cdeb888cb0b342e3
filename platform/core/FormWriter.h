// The text form-description writer: published properties written in the format that FormReader.h
// reads back (strings quoted with #n for control characters, floats with a '.', enumerations and
// sets by name, string lists, collections, references by name).
//
// Which properties are written is the caller's choice: `isStored` answers for each readable,
// non-event property of each object reached. Components are written as references only, and only
// when they have a name; sub-objects are walked with a dotted prefix; empty collections are left out.
#pragma once

#include "Collection.h"
#include "Component.h"
#include "TypeRegistry.h"

#include <functional>

// Whether `object`'s property `name` is written.
using TFormStoredTest = std::function<bool(TObject* object, const String& name)>;

// A string as a description's string value: 'it''s', '' for an empty string, #n for each
// character below 0x20.
String QuoteFormString(const String& text);

// The collection's description value, `<item ... end ...>`, one property per line indented below
// `indent`. A reference is written as the component's name when its owner is `root` (or it has none
// or an unnamed one), else as "Owner.Name".
String FormCollectionText(TCollection* collection, const TComponent* root, const TFormStoredTest& isStored,
                          const String& indent = String());
