// The window's life around its runs: every event in every state, from one
// table of cases, each reached by the events that lead there.

#include "drop_window/core/RunLifecycle.h"
#include "drop_window/core/RunMenu.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

enum class Event {
    Drop,          // one file
    DropTwo,       // two files
    Timer,         // the start timer fires
    Stop,          // the Stop button
    Close,         // a close request of the window
    SessionEnds,   // the Windows session ends
    SessionQuery,  // Windows asks whether the session may end
    SessionGoesOn, // and then says it does not end after all
    QueryTimeout,  // the session has not ended a few seconds after the query
    BoxOpens,      // one of the tool's boxes, or a question the window asks
    BoxCloses,     // a box that is no question is answered
    Yes,           // the open question is answered
    No,
    Taken,    // the encoder's window took the close request
    NotTaken, // it did not: no INIT yet, not its window, or hung
    Poll,     // the run is about to wait for its next poll
    RunEnds,  // the run let go of the encoder
    Pause,    // the system menu's Pause
    Priority, // the system menu's Low priority
    Sleep,    // the system menu's "Sleep when done"
    ShutDown, // the system menu's "Shut down when done"
    CountdownOpens,
    CountdownActs,    // its first button, or the count's end
    CountdownCancels, // Cancel, Esc, the box's close
};

RunAction Apply(RunLifecycle& lifecycle, Event event) {
    switch (event) {
    case Event::Drop:
        return lifecycle.Drop(1);
    case Event::DropTwo:
        return lifecycle.Drop(2);
    case Event::Timer:
        return lifecycle.StartTimerFired();
    case Event::Stop:
        return lifecycle.Stop();
    case Event::Close:
        return lifecycle.CloseRequested();
    case Event::SessionEnds:
        return lifecycle.SessionEnding();
    case Event::SessionQuery:
        return lifecycle.SessionQueried();
    case Event::SessionGoesOn:
        return lifecycle.SessionEndCancelled();
    case Event::QueryTimeout:
        return lifecycle.SessionQueryTimedOut();
    case Event::BoxOpens:
        lifecycle.BoxOpened();
        return RunAction::None;
    case Event::BoxCloses:
        return lifecycle.BoxClosed();
    case Event::Yes:
        return lifecycle.QuestionAnswered(true);
    case Event::No:
        return lifecycle.QuestionAnswered(false);
    case Event::Taken:
        return lifecycle.CloseRequestSent(true);
    case Event::NotTaken:
        return lifecycle.CloseRequestSent(false);
    case Event::Poll:
        return lifecycle.Poll();
    case Event::RunEnds:
        return lifecycle.RunFinished();
    case Event::Pause:
        return lifecycle.PauseToggled();
    case Event::Priority:
        return lifecycle.LowPriorityToggled();
    case Event::Sleep:
        return lifecycle.WhenDoneChosen(WhenDone::Sleep);
    case Event::ShutDown:
        return lifecycle.WhenDoneChosen(WhenDone::ShutDown);
    case Event::CountdownOpens:
        lifecycle.CountdownOpened();
        return RunAction::None;
    case Event::CountdownActs:
        return lifecycle.CountdownAnswered(true);
    case Event::CountdownCancels:
        return lifecycle.CountdownAnswered(false);
    }
    return RunAction::None;
}

using Events = std::vector<Event>;
using E = Event;
using A = RunAction;
using S = RunState;

// The events that lead to each state as the window meets them.
const Events kIdle{};
const Events kStartPending{E::Drop};
const Events kRunning{E::Drop, E::Timer};
const Events kStopping{E::Drop, E::Timer, E::Stop, E::Taken};
// Yes to the close question; its first request did not reach the encoder.
const Events kClosing{E::Drop, E::Timer, E::Close, E::BoxOpens, E::Yes, E::NotTaken};
const Events kPaused{E::Drop, E::Timer, E::Pause};
// Paused, and Windows asks whether the session may end.
const Events kPausedAndAsked{E::Drop, E::Timer, E::Pause, E::SessionQuery};
// The countdown after a run that ended with a choice (the run decides that it
// succeeded; the lifecycle knows the choice).
const Events kSleepCountdown{E::Drop, E::Timer, E::Sleep, E::RunEnds, E::CountdownOpens};
const Events kShutDownCountdown{E::ShutDown, E::Drop, E::Timer, E::RunEnds, E::CountdownOpens};

Events Then(Events events, std::initializer_list<Event> more) {
    events.insert(events.end(), more);
    return events;
}

struct Case {
    const char* Name;
    Events Before;
    Event Event;
    RunAction Action;
    RunState After;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.Name;
}

class Transition : public testing::TestWithParam<Case> {};

TEST_P(Transition, GivesItsActionAndTheNextState) {
    const Case& c = GetParam();
    RunLifecycle lifecycle;
    for (const Event event : c.Before) {
        Apply(lifecycle, event);
    }
    EXPECT_EQ(Apply(lifecycle, c.Event), c.Action);
    EXPECT_EQ(lifecycle.State(), c.After);
}

// clang-format off: one transition a line reads as a table.
const Case kCases[] = {
    // Drops and the start timer.
    {"DropOfOneFileArmsTheTimer", kIdle, E::Drop, A::ArmStartTimer, S::StartPending},
    {"DropOfTwoFilesDoesNothing", kIdle, E::DropTwo, A::None, S::Idle},
    {"SecondDropBeforeTheTimerArmsItAgain", kStartPending, E::Drop, A::ArmStartTimer,
     S::StartPending},
    {"DropDuringARunDoesNothing", kRunning, E::Drop, A::None, S::Running},
    {"DropWhileABoxIsOpenDoesNothing", {E::BoxOpens}, E::Drop, A::None, S::Idle},
    {"TimerStartsTheRun", kStartPending, E::Timer, A::StartRun, S::Running},
    {"TimerWaitsForAnOpenBox", Then(kStartPending, {E::BoxOpens}), E::Timer, A::None,
     S::StartPending},
    {"TimerStartsOnceTheBoxIsAnswered", Then(kStartPending, {E::BoxOpens, E::BoxCloses}), E::Timer,
     A::StartRun, S::Running},
    {"StaleTimerStops", kIdle, E::Timer, A::CancelStartTimer, S::Idle},
    {"TimerDuringARunStops", kRunning, E::Timer, A::CancelStartTimer, S::Running},

    // Stop.
    {"StopSendsTheCloseRequest", kRunning, E::Stop, A::RequestEncoderClose, S::Running},
    {"StopTakenIsStopping", Then(kRunning, {E::Stop}), E::Taken, A::None, S::Stopping},
    {"StopBeforeInitHasNoEffect", Then(kRunning, {E::Stop}), E::NotTaken, A::None, S::Running},
    {"StopAgainSendsAgain", kStopping, E::Stop, A::RequestEncoderClose, S::Stopping},
    {"StopWhileIdleDoesNothing", kIdle, E::Stop, A::None, S::Idle},
    {"StopWhileClosingSendsToo", kClosing, E::Stop, A::RequestEncoderClose, S::Closing},
    {"RunEndsBackToIdle", kRunning, E::RunEnds, A::None, S::Idle},
    {"StoppedRunEndsBackToIdle", kStopping, E::RunEnds, A::None, S::Idle},
    {"NoPollRequestWhileRunning", kStopping, E::Poll, A::None, S::Stopping},

    // Closing the window.
    {"CloseWhileIdleCloses", kIdle, E::Close, A::DestroyWindow, S::Closed},
    {"CloseBeforeTheTimerCloses", kStartPending, E::Close, A::DestroyWindow, S::Closed},
    {"CloseDuringARunAsks", kRunning, E::Close, A::AskCloseQuestion, S::Running},
    {"CloseWhileStoppingAsks", kStopping, E::Close, A::AskCloseQuestion, S::Stopping},
    {"NoToTheQuestionGoesOn", Then(kRunning, {E::Close, E::BoxOpens}), E::No, A::None, S::Running},
    {"YesStopsTheEncodeFirst", Then(kRunning, {E::Close, E::BoxOpens}), E::Yes,
     A::RequestEncoderClose, S::Closing},
    {"UndeliveredRequestIsSentAtTheNextPoll", kClosing, E::Poll, A::RequestEncoderClose,
     S::Closing},
    {"UndeliveredRequestIsSentAtEveryPoll", Then(kClosing, {E::Poll, E::NotTaken}), E::Poll,
     A::RequestEncoderClose, S::Closing},
    {"TakenRequestIsNotSentAgain", Then(kClosing, {E::Poll, E::Taken}), E::Poll, A::None,
     S::Closing},
    {"EncoderGoneClosesTheTool", Then(kClosing, {E::Poll, E::Taken}), E::RunEnds, A::DestroyWindow,
     S::Closed},
    {"EncoderGoneBeforeItTookTheRequest", kClosing, E::RunEnds, A::DestroyWindow, S::Closed},
    {"SecondCloseWhileWaitingAsksToLeaveItRunning", kClosing, E::Close, A::AskLeaveRunning,
     S::Closing},
    {"YesToLeavingItRunningCloses", Then(kClosing, {E::Close, E::BoxOpens}), E::Yes,
     A::DestroyWindow, S::Closed},
    {"NoToLeavingItRunningKeepsWaiting", Then(kClosing, {E::Close, E::BoxOpens}), E::No, A::None,
     S::Closing},
    {"NoToLeavingItRunningKeepsSendingTheRequest", Then(kClosing, {E::Close, E::BoxOpens, E::No}),
     E::Poll, A::RequestEncoderClose, S::Closing},

    // A close request while a box is open waits for the box.
    {"CloseUnderABoxIsRemembered", {E::BoxOpens}, E::Close, A::None, S::Idle},
    {"CloseUnderABoxIsCarriedOutWhenTheBoxIsAnswered",
     {E::BoxOpens, E::Close},
     E::BoxCloses,
     A::DestroyWindow,
     S::Closed},
    {"CloseUnderABoxDuringARunAsksWhenTheBoxIsAnswered", Then(kRunning, {E::BoxOpens, E::Close}),
     E::BoxCloses, A::AskCloseQuestion, S::Running},
    {"CloseUnderABoxWhileClosingAsksToLeaveItRunning", Then(kClosing, {E::BoxOpens, E::Close}),
     E::BoxCloses, A::AskLeaveRunning, S::Closing},
    {"CloseUnderTwoBoxesWaitsForTheSecond",
     {E::BoxOpens, E::BoxOpens, E::Close},
     E::BoxCloses,
     A::None,
     S::Idle},
    {"CloseUnderTwoBoxesIsCarriedOutAtTheSecond",
     {E::BoxOpens, E::BoxOpens, E::Close, E::BoxCloses},
     E::BoxCloses,
     A::DestroyWindow,
     S::Closed},
    {"RememberedCloseIsCarriedOutOnceOnly",
     {E::BoxOpens, E::Close, E::BoxCloses, E::BoxOpens},
     E::BoxCloses,
     A::None,
     S::Closed},
    {"CloseUnderTheDoneBoxJustCloses", Then(kRunning, {E::RunEnds, E::BoxOpens, E::Close}),
     E::BoxCloses, A::DestroyWindow, S::Closed},
    {"CloseDuringTheQuestionAskedTheSame", Then(kRunning, {E::Close, E::BoxOpens, E::Close}), E::No,
     A::None, S::Running},
    {"CloseDuringTheQuestionIsNotAskedAgainAfterIt",
     Then(kRunning, {E::Close, E::BoxOpens, E::Close, E::No, E::BoxOpens}), E::BoxCloses, A::None,
     S::Running},
    {"BoxWithoutACloseDoesNothing", Then(kRunning, {E::BoxOpens}), E::BoxCloses, A::None,
     S::Running},

    // The end of the Windows session.
    {"SessionEndWhileIdleCloses", kIdle, E::SessionEnds, A::DestroyWindow, S::Closed},
    {"SessionEndDuringARunAsksTheEncoderFirst", kRunning, E::SessionEnds, A::RequestEncoderClose,
     S::Closed},
    {"SessionEndDestroysTheWindowOnceTheRequestWasSent", Then(kRunning, {E::SessionEnds}),
     E::NotTaken, A::DestroyWindow, S::Closed},
    {"SessionEndUnderABoxAsksTheEncoderToo", Then(kClosing, {E::BoxOpens}), E::SessionEnds,
     A::RequestEncoderClose, S::Closed},

    // Pause, and every close request to a paused encoder resuming it first.
    {"PauseDuringARunPauses", kRunning, E::Pause, A::PauseEncoder, S::Running},
    {"PauseAgainResumes", kPaused, E::Pause, A::ResumeEncoder, S::Running},
    {"PauseWhileStoppingPausesToo", kStopping, E::Pause, A::PauseEncoder, S::Stopping},
    {"NoPauseWhileIdle", kIdle, E::Pause, A::None, S::Idle},
    {"NoPauseBeforeTheTimer", kStartPending, E::Pause, A::None, S::StartPending},
    {"NoPauseWhileWaitingToClose", kClosing, E::Pause, A::None, S::Closing},
    {"StopWhilePausedResumesFirst", kPaused, E::Stop, A::ResumeAndRequestEncoderClose, S::Running},
    {"StopAfterAResumingStopDoesNotResumeAgain", Then(kPaused, {E::Stop, E::NotTaken}), E::Stop,
     A::RequestEncoderClose, S::Running},
    {"YesWhilePausedResumesFirst", Then(kPaused, {E::Close, E::BoxOpens}), E::Yes,
     A::ResumeAndRequestEncoderClose, S::Closing},
    {"NoWhilePausedStaysPaused", Then(kPaused, {E::Close, E::BoxOpens, E::No}), E::Pause,
     A::ResumeEncoder, S::Running},
    {"SessionEndWhilePausedResumesFirst", kPaused, E::SessionEnds, A::ResumeAndRequestEncoderClose,
     S::Closed},
    {"EncoderGoneWhilePausedEndsTheRun", kPaused, E::RunEnds, A::None, S::Idle},
    {"TheNextRunIsNotPaused", Then(kPaused, {E::RunEnds, E::Drop, E::Timer}), E::Pause,
     A::PauseEncoder, S::Running},

    // Windows asks a paused encoder's window too, which must run to answer;
    // it is paused again if the session goes on, and Pause stays checked.
    {"SessionQueryWhilePausedResumesTheEncoder", kPaused, E::SessionQuery, A::ResumeForSessionQuery,
     S::Running},
    {"SecondSessionQueryArmsTheTimerAgain", kPausedAndAsked, E::SessionQuery,
     A::ResumeForSessionQuery, S::Running},
    // Windows may send no WM_ENDSESSION to a window that refused the end.
    {"QueryTimeoutPausesTheEncoderAgain", kPausedAndAsked, E::QueryTimeout, A::PauseEncoder,
     S::Running},
    {"QueryTimeoutAfterTheSessionWentOnDoesNothing", Then(kPausedAndAsked, {E::SessionGoesOn}),
     E::QueryTimeout, A::None, S::Running},
    {"QueryTimeoutAfterPauseWasUncheckedDoesNothing", Then(kPausedAndAsked, {E::Pause}),
     E::QueryTimeout, A::None, S::Running},
    {"QueryTimeoutAfterTheRunDoesNothing", Then(kPausedAndAsked, {E::RunEnds}), E::QueryTimeout,
     A::None, S::Idle},
    {"QueryTimeoutWithoutAQueryDoesNothing", kPaused, E::QueryTimeout, A::None, S::Running},
    {"SessionQueryWhileRunningDoesNothing", kRunning, E::SessionQuery, A::None, S::Running},
    {"SessionQueryWhileIdleDoesNothing", kIdle, E::SessionQuery, A::None, S::Idle},
    {"SessionGoingOnPausesAgain", kPausedAndAsked, E::SessionGoesOn, A::PauseEncoder, S::Running},
    {"SessionGoingOnTwicePausesOnce", Then(kPausedAndAsked, {E::SessionGoesOn}), E::SessionGoesOn,
     A::None, S::Running},
    {"AnotherQueryAfterTheSessionWentOnResumesAgain", Then(kPausedAndAsked, {E::SessionGoesOn}),
     E::SessionQuery, A::ResumeForSessionQuery, S::Running},
    {"SessionGoingOnWithoutAQueryDoesNothing", kPaused, E::SessionGoesOn, A::None, S::Running},
    {"SessionGoingOnDuringARunDoesNothing", kRunning, E::SessionGoesOn, A::None, S::Running},
    {"PauseAfterAQueryResumesForTheUser", kPausedAndAsked, E::Pause, A::ResumeEncoder, S::Running},
    {"SessionGoingOnAfterTheUserResumedDoesNothing", Then(kPausedAndAsked, {E::Pause}),
     E::SessionGoesOn, A::None, S::Running},
    {"SessionEndAfterAQueryAsksTheEncoderToClose", kPausedAndAsked, E::SessionEnds,
     A::ResumeAndRequestEncoderClose, S::Closed},
    {"StopAfterAQueryAsksTheEncoderToClose", kPausedAndAsked, E::Stop,
     A::ResumeAndRequestEncoderClose, S::Running},
    {"SessionGoingOnAfterAStopDoesNotPause", Then(kPausedAndAsked, {E::Stop, E::Taken}),
     E::SessionGoesOn, A::None, S::Stopping},
    {"SessionGoingOnAfterTheRunEndedDoesNothing", Then(kPausedAndAsked, {E::RunEnds}),
     E::SessionGoesOn, A::None, S::Idle},

    // Low priority: at once for a running encoder, and kept for later runs.
    {"PriorityDuringARunApplies", kRunning, E::Priority, A::ApplyPriority, S::Running},
    {"PriorityWhilePausedApplies", kPaused, E::Priority, A::ApplyPriority, S::Running},
    {"PriorityWhileWaitingToCloseApplies", kClosing, E::Priority, A::ApplyPriority, S::Closing},
    {"PriorityWhileIdleWaitsForTheRun", kIdle, E::Priority, A::None, S::Idle},

    // The countdown after a successful run with a choice, and what ends it.
    {"ChoosingWhileIdleWaitsForTheRun", kIdle, E::Sleep, A::None, S::Idle},
    {"ChoosingDuringARunWaitsForItsEnd", kRunning, E::ShutDown, A::None, S::Running},
    {"CountdownActsToSleep", kSleepCountdown, E::CountdownActs, A::SleepComputer, S::Idle},
    {"CountdownActsToShutDown", kShutDownCountdown, E::CountdownActs, A::ShutDownComputer, S::Idle},
    {"CancelledCountdownLeavesTheComputerAlone", kShutDownCountdown, E::CountdownCancels, A::None,
     S::Idle},
    {"CountdownTakesNoDrop", kSleepCountdown, E::Drop, A::None, S::Idle},
    {"CloseUnderTheCountdownCancelsIt", kShutDownCountdown, E::Close, A::CancelCountdown, S::Idle},
    {"TheCancelledCountdownClosesTheTool", Then(kShutDownCountdown, {E::Close}),
     E::CountdownCancels, A::DestroyWindow, S::Closed},
    {"ACloseBeforeTheLastSecondWinsOverIt", Then(kShutDownCountdown, {E::Close}), E::CountdownActs,
     A::DestroyWindow, S::Closed},
    {"SessionEndUnderTheCountdownCloses", kShutDownCountdown, E::SessionEnds, A::DestroyWindow,
     S::Closed},
    {"CountdownAfterTheSessionsEndDoesNothing", Then(kShutDownCountdown, {E::SessionEnds}),
     E::CountdownActs, A::None, S::Closed},
    {"ChoiceUnderTheCountdownIsForTheNextRun", Then(kSleepCountdown, {E::ShutDown}),
     E::CountdownActs, A::SleepComputer, S::Idle},
    {"AfterTheCountdownDropsAreTakenAgain", Then(kSleepCountdown, {E::CountdownCancels}), E::Drop,
     A::ArmStartTimer, S::StartPending},
    {"ANoticeBoxAfterTheCountdownClosesAsAnyBox",
     Then(kSleepCountdown, {E::CountdownActs, E::BoxOpens, E::Close}), E::BoxCloses,
     A::DestroyWindow, S::Closed},

    // Once closed, nothing starts again.
    {"ClosedTakesNoDrop", {E::Close}, E::Drop, A::None, S::Closed},
    {"ClosedStopsTheTimer", Then(kStartPending, {E::Close}), E::Timer, A::CancelStartTimer,
     S::Closed},
    {"ClosedIgnoresClose", {E::Close}, E::Close, A::None, S::Closed},
    {"ClosedIgnoresTheSessionEnd", {E::Close}, E::SessionEnds, A::None, S::Closed},
    {"LeftRunningTheRunEndsAndTheWindowIsGone", Then(kClosing, {E::Close, E::BoxOpens, E::Yes}),
     E::RunEnds, A::DestroyWindow, S::Closed},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, Transition, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.Name; });

TEST(RunLifecycle, WhatTheWindowAsksInEachState) {
    const struct {
        const char* Name;
        Events Before;
        bool AcceptsDrop;
        bool KeepsPolling;
        bool HoldsRunStatus;
        bool AllowsSessionEnd; // unless it is critical, which every state allows
        bool CanPause;
        bool Paused;
    } cases[] = {
        {"idle", kIdle, true, true, false, true, false, false},
        {"start pending", kStartPending, true, true, false, true, false, false},
        {"a box open", {E::BoxOpens}, false, true, false, true, false, false},
        {"under the Done box", Then(kRunning, {E::RunEnds, E::BoxOpens}), false, true, false, true,
         false, false},
        {"running", kRunning, false, true, false, false, true, false},
        {"under an ERROR box", Then(kRunning, {E::BoxOpens}), false, true, false, false, true,
         false},
        {"paused", kPaused, false, true, false, false, true, true},
        {"paused, while Windows asks", kPausedAndAsked, false, true, false, false, true, true},
        {"paused, and the session went on", Then(kPausedAndAsked, {E::SessionGoesOn}), false, true,
         false, false, true, true},
        {"stopping", kStopping, false, true, false, false, true, false},
        {"closing", kClosing, false, true, true, false, false, false},
        {"closed", {E::Close}, false, false, false, true, false, false},
    };
    for (const auto& c : cases) {
        RunLifecycle lifecycle;
        for (const Event event : c.Before) {
            Apply(lifecycle, event);
        }
        EXPECT_EQ(lifecycle.AcceptsDrop(), c.AcceptsDrop) << c.Name;
        EXPECT_EQ(lifecycle.KeepsPolling(), c.KeepsPolling) << c.Name;
        EXPECT_EQ(lifecycle.HoldsRunStatus(), c.HoldsRunStatus) << c.Name;
        EXPECT_EQ(lifecycle.AllowsSessionEnd(false), c.AllowsSessionEnd) << c.Name;
        EXPECT_TRUE(lifecycle.AllowsSessionEnd(true)) << c.Name;
        EXPECT_EQ(lifecycle.CanPause(), c.CanPause) << c.Name;
        EXPECT_EQ(lifecycle.Paused(), c.Paused) << c.Name;
    }
}

// What the end of a run may say depends on whether a Stop of the user reached
// the encoder's window in that run, and the priority is the tool's for its
// whole life.
TEST(RunLifecycle, StopIsRememberedForItsRunAndThePriorityForTheTool) {
    const struct {
        const char* Name;
        Events Before;
        bool Stopped;
        bool LowPriority;
    } cases[] = {
        {"a run ended by itself", Then(kRunning, {E::RunEnds}), false, false},
        {"a Stop taken", Then(kStopping, {E::RunEnds}), true, false},
        // Sent to nobody: the encoder's end that follows is its own.
        {"a Stop before INIT", Then(kRunning, {E::Stop, E::NotTaken, E::RunEnds}), false, false},
        {"a Stop before INIT, then one taken",
         Then(kRunning, {E::Stop, E::NotTaken, E::Stop, E::Taken, E::RunEnds}), true, false},
        {"a Stop while paused", Then(kPaused, {E::Stop, E::Taken, E::RunEnds}), true, false},
        {"the next run", Then(kStopping, {E::RunEnds, E::Drop, E::Timer}), false, false},
        {"Stop while idle", {E::Stop}, false, false},
        {"low priority chosen while idle", {E::Priority, E::Drop, E::Timer}, false, true},
        {"and kept over runs",
         {E::Priority, E::Drop, E::Timer, E::RunEnds, E::Drop, E::Timer},
         false,
         true},
        {"chosen twice", Then(kRunning, {E::Priority, E::Priority}), false, false},
    };
    for (const auto& c : cases) {
        RunLifecycle lifecycle;
        for (const Event event : c.Before) {
            Apply(lifecycle, event);
        }
        EXPECT_EQ(lifecycle.Stopped(), c.Stopped) << c.Name;
        EXPECT_EQ(lifecycle.LowPriority(), c.LowPriority) << c.Name;
    }
}

// What follows a successful run is chosen for one run: the one in progress,
// or while idle the next one. Every end of that run clears it (the run acts on
// it only after success); a Stop leaves nothing to act on.
TEST(RunLifecycle, AChoiceOfWhatFollowsTheRunIsForThatRunOnly) {
    using W = WhenDone;
    const struct {
        const char* Name;
        Events Before;
        WhenDone Choice;   // as the menu shows it
        WhenDone Finished; // what the end of the last run may act on
        bool CanChoose;
    } cases[] = {
        {"off at start", kIdle, W::Nothing, W::Nothing, true},
        {"sleep", {E::Sleep}, W::Sleep, W::Nothing, true},
        {"shut down", {E::ShutDown}, W::ShutDown, W::Nothing, true},
        {"the other unchecks the first", {E::Sleep, E::ShutDown}, W::ShutDown, W::Nothing, true},
        {"and back", {E::ShutDown, E::Sleep}, W::Sleep, W::Nothing, true},
        {"chosen again, cleared", {E::Sleep, E::Sleep}, W::Nothing, W::Nothing, true},
        {"shut down chosen again", {E::ShutDown, E::ShutDown}, W::Nothing, W::Nothing, true},
        {"before the timer", {E::ShutDown, E::Drop}, W::ShutDown, W::Nothing, true},
        {"chosen while idle, kept for the run",
         {E::Sleep, E::Drop, E::Timer},
         W::Sleep,
         W::Nothing,
         true},
        {"and cleared at its end",
         {E::Sleep, E::Drop, E::Timer, E::RunEnds},
         W::Nothing,
         W::Sleep,
         true},
        {"not for the run after it",
         {E::Sleep, E::Drop, E::Timer, E::RunEnds, E::CountdownOpens, E::CountdownCancels, E::Drop,
          E::Timer, E::RunEnds},
         W::Nothing,
         W::Nothing,
         true},
        {"not after a run that ended another way",
         {E::Sleep, E::Drop, E::Timer, E::RunEnds, E::Drop, E::Timer, E::RunEnds},
         W::Nothing,
         W::Nothing,
         true},
        {"chosen during the run", Then(kRunning, {E::ShutDown, E::RunEnds}), W::Nothing,
         W::ShutDown, true},
        {"while paused", Then(kPaused, {E::Sleep, E::RunEnds}), W::Nothing, W::Sleep, true},
        {"while stopping", Then(kStopping, {E::Sleep}), W::Nothing, W::Nothing, false},
        {"a Stop taken", Then(kRunning, {E::Sleep, E::Stop, E::Taken, E::RunEnds}), W::Nothing,
         W::Nothing, true},
        {"a Stop that reached nobody", Then(kRunning, {E::Sleep, E::Stop, E::NotTaken, E::RunEnds}),
         W::Nothing, W::Sleep, true},
        {"a Stop taken greys the items", Then(kRunning, {E::ShutDown, E::Stop, E::Taken}),
         W::ShutDown, W::Nothing, false},
        {"chosen after a Stop", Then(kStopping, {E::Sleep, E::RunEnds}), W::Nothing, W::Nothing,
         true},
        {"the tool closing", Then(kRunning, {E::Sleep, E::Close, E::BoxOpens, E::Yes}), W::Sleep,
         W::Nothing, false},
        {"closed once the encoder is gone",
         Then(kRunning, {E::Sleep, E::Close, E::BoxOpens, E::Yes, E::Taken, E::RunEnds}),
         W::Nothing, W::Nothing, false},
        {"not chosen while closing", Then(kClosing, {E::ShutDown}), W::Nothing, W::Nothing, false},
        {"the session's end",
         Then(kRunning, {E::ShutDown, E::SessionEnds, E::NotTaken, E::RunEnds}), W::Nothing,
         W::Nothing, false},
        {"under the countdown, for the next run", Then(kSleepCountdown, {E::ShutDown}), W::ShutDown,
         W::Sleep, true},
        {"the countdown answered", Then(kSleepCountdown, {E::CountdownActs}), W::Nothing,
         W::Nothing, true},
        {"a Stop is for its own run only",
         Then(kRunning,
              {E::Stop, E::Taken, E::RunEnds, E::ShutDown, E::Drop, E::Timer, E::RunEnds}),
         W::Nothing, W::ShutDown, true},
        {"a new run forgets the last end",
         Then(kSleepCountdown, {E::CountdownCancels, E::Drop, E::Timer}), W::Nothing, W::Nothing,
         true},
    };
    for (const auto& c : cases) {
        RunLifecycle lifecycle;
        for (const Event event : c.Before) {
            Apply(lifecycle, event);
        }
        EXPECT_EQ(lifecycle.WhenDoneChoice(), c.Choice) << c.Name;
        EXPECT_EQ(lifecycle.FinishedRunChoice(), c.Finished) << c.Name;
        EXPECT_EQ(lifecycle.CanChooseWhenDone(WhenDone::ShutDown), c.CanChoose) << c.Name;
    }
}

// A command comes with Windows' own bits in its lowest four, which name no
// other item; only Sleep when done needs the computer's sleep states first.
TEST(RunMenu, CommandsLoseWindowsBitsAndOnlySleepAsksForASleepState) {
    for (std::size_t i = 0; i < kRunMenuItemCount; ++i) {
        const unsigned command = kRunMenuItems[i].Command;
        EXPECT_EQ(SystemMenuCommand(command | 0xFu), command);
        EXPECT_EQ(AsksSleepState(command), command == kSleepWhenDoneCommand) << command;
    }
    EXPECT_FALSE(AsksSleepState(0xF060u)); // the system's Close
}

// The system menu's items: their order and texts, their marks as the
// lifecycle stands, and the system's own commands left to the system.
TEST(RunMenu, ItemsFollowTheLifecycleAndLeaveTheSystemsCommandsAlone) {
    ASSERT_EQ(kRunMenuItemCount, 4u);
    EXPECT_EQ(std::wstring(kRunMenuItems[0].Text), L"Low priority");
    EXPECT_EQ(std::wstring(kRunMenuItems[1].Text), L"Pause");
    EXPECT_EQ(std::wstring(kRunMenuItems[2].Text), L"Sleep when done");
    EXPECT_EQ(std::wstring(kRunMenuItems[3].Text), L"Shut down when done");
    for (std::size_t i = 0; i < kRunMenuItemCount; ++i) {
        EXPECT_EQ(kRunMenuItems[i].Command % 16, 0u);
        EXPECT_LT(kRunMenuItems[i].Command, 0xF000u);
    }

    RunLifecycle lifecycle;
    EXPECT_FALSE(MarksOf(kPauseCommand, lifecycle).Enabled); // nothing to pause while idle
    EXPECT_TRUE(MarksOf(kLowPriorityCommand, lifecycle).Enabled);
    EXPECT_EQ(ChooseRunMenuItem(kLowPriorityCommand, lifecycle), RunAction::None);
    EXPECT_TRUE(MarksOf(kLowPriorityCommand, lifecycle).Checked);
    Apply(lifecycle, E::Drop);
    Apply(lifecycle, E::Timer);
    EXPECT_EQ(ChooseRunMenuItem(kPauseCommand, lifecycle), RunAction::PauseEncoder);
    const RunMenuMarks pause = MarksOf(kPauseCommand, lifecycle);
    EXPECT_TRUE(pause.Checked && pause.Enabled);

    // At most one of the two power items is checked.
    const auto checked = [&] {
        return std::make_pair(MarksOf(kSleepWhenDoneCommand, lifecycle).Checked,
                              MarksOf(kShutDownWhenDoneCommand, lifecycle).Checked);
    };
    EXPECT_EQ(checked(), std::make_pair(false, false));
    EXPECT_TRUE(MarksOf(kSleepWhenDoneCommand, lifecycle).Enabled);
    EXPECT_TRUE(MarksOf(kShutDownWhenDoneCommand, lifecycle).Enabled);
    EXPECT_EQ(ChooseRunMenuItem(kSleepWhenDoneCommand, lifecycle), RunAction::None);
    EXPECT_EQ(checked(), std::make_pair(true, false));
    EXPECT_EQ(ChooseRunMenuItem(kShutDownWhenDoneCommand, lifecycle), RunAction::None);
    EXPECT_EQ(checked(), std::make_pair(false, true));
    ChooseRunMenuItem(kShutDownWhenDoneCommand, lifecycle);
    EXPECT_EQ(checked(), std::make_pair(false, false));

    const unsigned kClose = 0xF060, kMove = 0xF010; // SC_CLOSE, SC_MOVE
    EXPECT_FALSE(ChooseRunMenuItem(kClose, lifecycle).has_value());
    EXPECT_FALSE(ChooseRunMenuItem(kMove, lifecycle).has_value());
    EXPECT_TRUE(lifecycle.Paused());
}

// Pause shows checked only while the encoder is paused: not once it goes on
// again, by the item, by a Stop or a close that resumes it first, or by the
// end of its run.
TEST(RunMenu, PauseIsCheckedOnlyWhileTheEncoderIsPaused) {
    const struct {
        const char* Name;
        Events Before;
        bool Checked;
    } cases[] = {
        {"idle", {}, false},
        {"running", kRunning, false},
        {"paused", kPaused, true},
        {"paused twice", {E::Drop, E::Timer, E::Pause, E::Pause}, false},
        {"paused, then Stop", {E::Drop, E::Timer, E::Pause, E::Stop}, false},
        {"paused, then closed",
         {E::Drop, E::Timer, E::Pause, E::Close, E::BoxOpens, E::Yes},
         false},
        {"paused, then the run's end", {E::Drop, E::Timer, E::Pause, E::RunEnds}, false},
        {"paused at the last run's end, then a new run",
         {E::Drop, E::Timer, E::Pause, E::RunEnds, E::Drop, E::Timer},
         false},
        {"paused, the session's query, then its end cancelled",
         {E::Drop, E::Timer, E::Pause, E::SessionQuery, E::SessionGoesOn},
         true},
    };
    for (const auto& c : cases) {
        RunLifecycle lifecycle;
        for (const Event event : c.Before) {
            Apply(lifecycle, event);
        }
        EXPECT_EQ(MarksOf(kPauseCommand, lifecycle).Checked, c.Checked) << c.Name;
        EXPECT_EQ(lifecycle.Paused(), c.Checked) << c.Name;
    }
}

// The encoder's exit under a box frees the session and ends its pause, for
// that run only: the next run holds the session again, and an exit heard
// while no run goes changes nothing.
TEST(RunLifecycle, TheEncodersExitUnderABoxIsForItsRunOnly) {
    RunLifecycle lifecycle;
    lifecycle.EncoderExited(); // idle
    EXPECT_FALSE(lifecycle.EncoderGone());
    for (const Events& before : {kRunning, kPaused, kPausedAndAsked, kStopping}) {
        RunLifecycle run;
        for (const Event event : before) {
            Apply(run, event);
        }
        Apply(run, E::BoxOpens);
        EXPECT_FALSE(run.AllowsSessionEnd(false));
        run.EncoderExited();
        EXPECT_TRUE(run.AllowsSessionEnd(false));
        EXPECT_FALSE(run.CanPause());
        EXPECT_FALSE(run.Paused());
        EXPECT_EQ(Apply(run, E::Pause), RunAction::None);
        EXPECT_EQ(Apply(run, E::SessionQuery), RunAction::None);
        EXPECT_EQ(Apply(run, E::QueryTimeout), RunAction::None) << "paused again after its exit";
        Apply(run, E::BoxCloses);
        Apply(run, E::RunEnds);
        Apply(run, E::Drop);
        Apply(run, E::Timer);
        EXPECT_FALSE(run.EncoderGone());
        EXPECT_FALSE(run.AllowsSessionEnd(false)) << "the next run's encoder runs";
        EXPECT_TRUE(run.CanPause());
    }
}

// Modern Standby computers have no sleep state that the tool can enter: the
// sleep item is greyed there and cannot be chosen; the shutdown item is not.
TEST(RunMenu, SleepIsGreyedOnAComputerThatCannotSleep) {
    RunLifecycle lifecycle;
    lifecycle.SetSleepAvailable(false);
    EXPECT_FALSE(MarksOf(kSleepWhenDoneCommand, lifecycle).Enabled);
    EXPECT_TRUE(MarksOf(kShutDownWhenDoneCommand, lifecycle).Enabled);
    ChooseRunMenuItem(kSleepWhenDoneCommand, lifecycle);
    EXPECT_EQ(lifecycle.WhenDoneChoice(), WhenDone::Nothing);
    ChooseRunMenuItem(kShutDownWhenDoneCommand, lifecycle);
    EXPECT_EQ(lifecycle.WhenDoneChoice(), WhenDone::ShutDown);
}

// The encoder runs to answer Windows' query, but the user's Pause stays
// checked until the user unchecks it, whatever Windows does next.
TEST(SessionQuery, PauseStaysCheckedThroughTheQueryAndItsEnds) {
    for (const Event after : {E::SessionGoesOn, E::QueryTimeout, E::SessionQuery}) {
        RunLifecycle lifecycle;
        for (const Event event : kPausedAndAsked) {
            Apply(lifecycle, event);
            if (event == E::SessionQuery) {
                EXPECT_TRUE(MarksOf(kPauseCommand, lifecycle).Checked);
            }
        }
        Apply(lifecycle, after);
        EXPECT_TRUE(lifecycle.Paused());
        EXPECT_TRUE(MarksOf(kPauseCommand, lifecycle).Checked);
    }
}

} // namespace
