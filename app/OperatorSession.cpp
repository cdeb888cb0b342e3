/*
 * Keeps the program's one operator session, created on first use, which Reset clears and LogIn
 * fills.
 */
#include "OperatorSession.h"

void TOperatorSession::Reset() {
    OperatorName.clear();
    Permit = 0;
    Rights.Clear();
}

void TOperatorSession::LogIn(const String& name, int permit, const TRights& rights) {
    OperatorName = name;
    Permit = permit;
    Rights = rights;
}

TOperatorSession& OperatorSession() {
    static TOperatorSession session;
    return session;
}
