// Components: ownership, freeing order, notifications, names and the list of roots.
#include "Component.h"

#include <gtest/gtest.h>

namespace {

// Records what happens to it into a shared log.
class TCmpTrace : public TComponent {
    VESTREL_CLASS(TCmpTrace, TComponent)
public:
    // SetName runs after the base constructor has put the component in its owner's list, so a name
    // clash throws from a half-built object, which NamesAreUniqueUnderOneOwner checks has left the
    // owner again. The log is held by reference and must outlive the component.
    TCmpTrace(TComponent* owner, const String& name, String& log) : TComponent(owner), log_(log) { SetName(name); }
    ~TCmpTrace() override {
        // A component freed through Free, or by its owner, sees csDestroying already set here; one
        // deleted directly does not, which adds "(not destroying)" to its entry.
        log_ += "free:" + Name() + ((ComponentState() & csDestroying) ? "" : "(not destroying)") + " ";
    }

    // With logging on, a component that hears B inserted writes "+B" after its own name, and "-B"
    // on removal.
    void Notification(TComponent* component, TOperation operation) override {
        inherited::Notification(component, operation);
        if (LogNotifications)
            log_ += Name() + (operation == opInsert ? "+" : "-") + component->Name() + " ";
        // Victim is cleared before Free so that a notification raised while the victim goes cannot
        // reach this branch again and free it a second time.
        if (operation == opRemove && component == FreeOnRemoveOf && Victim) {
            TComponent* victim = Victim;
            Victim = nullptr;
            victim->Free();
        }
    }

    // Off by default, so only the components a test switches on write notifications into the log.
    bool LogNotifications = false;
    // The component whose removal makes this one free Victim. With Victim this lets a test free a
    // sibling from inside a notification.
    TComponent* FreeOnRemoveOf = nullptr;
    TComponent* Victim = nullptr;

private:
    String& log_;
};

// Creates through New, and the tests free these with Free. The plain-delete tests use new and
// delete to show the difference.
TCmpTrace* Make(TComponent* owner, const String& name, String& log) {
    return New<TCmpTrace>(owner, name, log);
}

}  // namespace

// The owner's destructor body logs before its base part frees the owned list, which goes
// last-inserted first: C, then B (whose body logs before B frees B1), then B1, then A.
TEST(Component, OwnerFreesOwnedComponentsLastInsertedFirst) {
    String log;
    TCmpTrace* owner = Make(nullptr, "Owner", log);
    Make(owner, "A", log);
    TCmpTrace* b = Make(owner, "B", log);
    Make(b, "B1", log);
    Make(owner, "C", log);
    owner->Free();
    EXPECT_EQ(log, "free:Owner free:C free:B free:B1 free:A ");
}

// Only the top object misses the flag under plain delete. A, freed by the owner's base part, is
// still marked destroying.
TEST(Component, PlainDeleteStillMarksOwnedComponentsDestroying) {
    String log;
    auto* owner = new TCmpTrace(nullptr, "Owner", log);
    new TCmpTrace(owner, "A", log);
    delete owner;
    // The owner's own destructor body runs before the base part sets the flag.
    EXPECT_EQ(log, "free:Owner(not destroying) free:A ");
}

// Freeing A directly removes it from the owner's list, and B moves from index 1 to 0. Deleting B
// without Free still takes it out of the list.
TEST(Component, OwnedComponentFreedDirectlyLeavesItsOwner) {
    String log;
    TCmpTrace* owner = Make(nullptr, "Owner", log);
    TCmpTrace* a = Make(owner, "A", log);
    TCmpTrace* b = Make(owner, "B", log);
    a->Free();
    ASSERT_EQ(owner->ComponentCount(), 1);
    EXPECT_EQ(owner->Components(0), b);
    EXPECT_EQ(b->ComponentIndex(), 0);
    delete b;
    EXPECT_EQ(owner->ComponentCount(), 0);
    owner->Free();
    EXPECT_EQ(log, "free:A free:B(not destroying) free:Owner ");
}

// The expected log shows siblings hearing before the owner, on insert and on remove, and B's
// destructor body running before the removal is announced.
TEST(Component, OwnerAndSiblingsHearOfInsertAndRemove) {
    String log;
    TCmpTrace* owner = Make(nullptr, "Owner", log);
    TCmpTrace* a = Make(owner, "A", log);
    owner->LogNotifications = true;
    a->LogNotifications = true;
    TCmpTrace* b = Make(owner, "B", log);  // named in its constructor, announced after it
    b->LogNotifications = true;
    b->Free();
    // B hears nothing more once its own destructor has run, as on the platform.
    EXPECT_EQ(log, "A+B Owner+B free:B A-B Owner-B ");
    // Logging is switched off so that freeing the owner writes only the free entries, which are
    // not checked.
    owner->LogNotifications = a->LogNotifications = false;
    owner->Free();
}

// Source and Grid have different owners, so only the FreeNotification link tells Grid of Source's
// removal. Other's link is taken back and it hears nothing.
TEST(Component, FreeNotificationReachesComponentsOfOtherOwners) {
    String log;
    TCmpTrace* formA = Make(nullptr, "FormA", log);
    TCmpTrace* formB = Make(nullptr, "FormB", log);
    TCmpTrace* source = Make(formA, "Source", log);
    TCmpTrace* grid = Make(formB, "Grid", log);
    TCmpTrace* other = Make(formB, "Other", log);
    grid->LogNotifications = true;
    other->LogNotifications = true;

    source->FreeNotification(grid);
    source->FreeNotification(grid);  // asking twice links once
    source->FreeNotification(other);
    source->RemoveFreeNotification(other);
    source->Free();
    EXPECT_EQ(log, "free:Source Grid-Source ");

    // The link works both ways: the source hears when the grid goes first.
    log.clear();
    TCmpTrace* source2 = Make(formA, "Source2", log);
    source2->LogNotifications = true;
    source2->FreeNotification(grid);
    // Grid's own logging is off, so "Other-Grid" comes from FormB's broadcast to Grid's sibling
    // and "Source2-Grid" from the reverse link.
    grid->LogNotifications = false;
    grid->Free();
    EXPECT_EQ(log, "free:Grid Source2-Grid Other-Grid ");
    source2->LogNotifications = other->LogNotifications = false;
    formA->Free();
    formB->Free();
}

// B would be told both by the shared owner and by the link. The single "B-A" shows it is told
// once.
TEST(Component, SiblingWithFreeNotificationHearsOnce) {
    String log;
    TCmpTrace* owner = Make(nullptr, "Owner", log);
    TCmpTrace* a = Make(owner, "A", log);
    TCmpTrace* b = Make(owner, "B", log);
    a->FreeNotification(b);  // same owner: the owner's broadcast carries it
    b->LogNotifications = true;
    a->Free();
    EXPECT_EQ(log, "free:A B-A ");
    b->LogNotifications = false;
    owner->Free();
}

// Owner frees A first, because A was inserted last. A's removal reaches Outside, which frees B
// while Owner is still walking its list. B appears in the log once, so the owner's loop must not
// free it again.
TEST(Component, NotificationMayFreeOtherComponentsWhileTheOwnerGoes) {
    String log;
    TCmpTrace* outside = Make(nullptr, "Outside", log);
    TCmpTrace* owner = Make(nullptr, "Owner", log);
    TCmpTrace* b = Make(owner, "B", log);
    TCmpTrace* a = Make(owner, "A", log);
    a->FreeNotification(outside);
    outside->FreeOnRemoveOf = a;
    outside->Victim = b;  // freed from inside A's removal, while Owner frees its list
    owner->Free();
    EXPECT_EQ(log, "free:Owner free:A free:B ");
    outside->Free();
}

// Names match whole and ignore case, so "Edit_Nam" finds nothing. An empty search never matches
// the unnamed sibling.
TEST(Component, FindComponentIgnoresCase) {
    String log;
    TCmpTrace* owner = Make(nullptr, "Owner", log);
    TCmpTrace* edit = Make(owner, "Edit_Name", log);
    Make(owner, "", log);
    struct Case {
        const char* name;
        const char* search;
        TComponent* expected;
    };
    const Case cases[] = {
        {"exact", "Edit_Name", edit},
        {"upper", "EDIT_NAME", edit},
        {"lower", "edit_name", edit},
        {"missing", "Edit_Nam", nullptr},
        {"empty finds no unnamed component", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(owner->FindComponent(c.search), c.expected);
    }
    owner->Free();
}

// The clash test ignores case, and the message repeats the rejected name as it was given. Renaming
// a component to its own name in another case is allowed.
TEST(Component, NamesAreUniqueUnderOneOwner) {
    String log;
    TCmpTrace* owner = Make(nullptr, "Owner", log);
    TCmpTrace* first = Make(owner, "Btn_OK", log);
    try {
        Make(owner, "btn_ok", log);
        FAIL() << "duplicate name accepted";
    } catch (const EComponentError& e) {
        EXPECT_STREQ(e.what(), "A component named btn_ok already exists");
    }
    EXPECT_EQ(owner->ComponentCount(), 1);  // the half-built one left the owner again

    first->SetName("BTN_OK");  // its own name in another case
    EXPECT_EQ(first->Name(), "BTN_OK");
    TCmpTrace* other = Make(nullptr, "Elsewhere", log);
    Make(other, "Btn_OK", log);  // another owner may hold the same name
    Make(owner, "", log);
    Make(owner, "", log);  // unnamed components never clash

    TCmpTrace* second = Make(owner, "Second", log);
    // A refused rename throws and keeps the old name.
    EXPECT_THROW(second->SetName("Btn_Ok"), EComponentError);
    EXPECT_EQ(second->Name(), "Second");
    owner->Free();
    other->Free();
}

// The refused names start with a digit, hold a space, dot or hyphen, use non-ASCII letters, or
// start with a space. Each one leaves the name unchanged, and the error quotes the refused text.
TEST(Component, InvalidNamesAreRefused) {
    String log;
    TCmpTrace* c = Make(nullptr, "Valid_1", log);
    for (const char* bad : {"1abc", "a b", "a.b", "a-b", "名字", " a"}) {
        SCOPED_TRACE(bad);
        try {
            c->SetName(bad);
            ADD_FAILURE() << "accepted";
        } catch (const EComponentError& e) {
            EXPECT_EQ(String(e.what()), "\"" + String(bad) + "\" is not a valid component name");
        }
        EXPECT_EQ(c->Name(), "Valid_1");
    }
    // A leading underscore with digits after is valid, and the empty string clears the name.
    c->SetName("_x9");
    c->SetName("");
    EXPECT_EQ(c->Name(), "");
    c->Free();
}

// Moving a component takes it out of the old owner's list. Every refused move (a cycle, the
// component itself, a name taken in the target) leaves the owner as it was.
TEST(Component, InsertComponentMovesOwnership) {
    String log;
    TCmpTrace* a = Make(nullptr, "A", log);
    TCmpTrace* b = Make(nullptr, "B", log);
    TCmpTrace* child = Make(a, "Child", log);
    b->InsertComponent(child);
    EXPECT_EQ(child->Owner(), b);
    EXPECT_EQ(a->ComponentCount(), 0);
    EXPECT_EQ(b->ComponentCount(), 1);

    EXPECT_THROW(child->InsertComponent(b), EComponentError);  // would own its owner
    EXPECT_THROW(child->InsertComponent(child), EComponentError);
    Make(a, "Child", log);
    EXPECT_THROW(a->InsertComponent(child), EComponentError);  // name taken there
    EXPECT_EQ(child->Owner(), b);
    a->Free();
    b->Free();
    // A frees the second Child, made in A after the move. B then frees the moved one.
    EXPECT_EQ(log, "free:A free:Child free:B free:Child ");
}

// Both -1 and 1 are outside a one-item list, and the message carries the index asked for. A root
// component's ComponentIndex is -1.
TEST(Component, ComponentsIndexOutOfRangeRaises) {
    String log;
    TCmpTrace* owner = Make(nullptr, "Owner", log);
    Make(owner, "A", log);
    for (int index : {-1, 1}) {
        SCOPED_TRACE(index);
        try {
            owner->Components(index);
            ADD_FAILURE() << "no error";
        } catch (const EListError& e) {
            EXPECT_EQ(String(e.what()), "List index out of bounds (" + std::to_string(index) + ")");
        }
    }
    EXPECT_EQ(owner->ComponentIndex(), -1);
    owner->Free();
}

// SetDesigning is reached through a small subclass. A child created under a designing owner
// carries csDesigning too.
TEST(Component, DesigningStateFollowsTheOwner) {
    struct TDesignRoot : TComponent {
        using TComponent::TComponent;
        void Design() { SetDesigning(true); }
    };
    String log;
    TDesignRoot root(nullptr);
    root.Design();
    TCmpTrace* child = Make(&root, "Child", log);
    EXPECT_NE(child->ComponentState() & csDesigning, 0u);
}

// Registering twice does no harm. Lookup ignores case, and the empty name finds nothing. Both Free
// and UnregisterRootComponent take the component out of the list of roots.
TEST(Component, FreedRootLeavesTheListOfRoots) {
    String log;
    TCmpTrace* data = Make(nullptr, "Frm_RootsData", log);
    RegisterRootComponent(data);
    RegisterRootComponent(data);
    EXPECT_EQ(FindRootComponent("FRM_ROOTSDATA"), data);
    EXPECT_EQ(FindRootComponent(""), nullptr);
    data->Free();
    EXPECT_EQ(FindRootComponent("Frm_RootsData"), nullptr);

    TCmpTrace* other = Make(nullptr, "Frm_RootsOther", log);
    RegisterRootComponent(other);
    UnregisterRootComponent(other);
    EXPECT_EQ(FindRootComponent("Frm_RootsOther"), nullptr);
    other->Free();
}

namespace {

// A class that does not declare itself: it answers its parent's class record.
class TUndeclaredTrace : public TCmpTrace {
public:
    using TCmpTrace::TCmpTrace;
};

}  // namespace

// The class-record cast answers what dynamic_cast answers, for declared classes, classes that
// did not declare themselves, and no object at all.
TEST(Component, ClassCastAnswersAsDynamicCast) {
    // TUndeclaredTrace answers TCmpTrace's class record, and ClassCast to TCmpTrace still gives
    // what dynamic_cast gives. A null object gives null for each cast.
    String log;
    auto* plain = New<TComponent>(nullptr);
    auto* trace = New<TCmpTrace>(nullptr, "T", log);
    auto* undeclared = New<TUndeclaredTrace>(nullptr, "U", log);
    const struct {
        const char* name;
        TPersistent* object;
    } cases[] = {{"plain", plain}, {"declared", trace}, {"undeclared", undeclared}, {"none", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClassCast<TComponent>(c.object), dynamic_cast<TComponent*>(c.object));
        EXPECT_EQ(ClassCast<TCmpTrace>(c.object), dynamic_cast<TCmpTrace*>(c.object));
        EXPECT_EQ(ClassCast<TPersistent>(c.object), c.object);
    }
    plain->Free();
    trace->Free();
    undeclared->Free();
}
