// The rules worker's requests are meant to cross from a worker thread to the GUI thread: they
// must arrive there through queued connections with their arguments intact.
#include "modeling/ModelingRule.h"
#include "modeling/SkeletalModel.h"
#include "rules/RulesWorker.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

TEST(RulesEngineWorkerTest, RequestsEmittedOnAWorkerThreadArriveQueuedWithTheirArguments)
{
    SkeletalModel element(nullptr, QString());
    ModelingRule rule(QStringLiteral("A"), QStringLiteral("B"), 0);
    RulesWorker worker(nullptr, true, nullptr);
    QThread thread;
    // Moving the worker sets its thread affinity to the new thread, so the lambda connected to
    // started with the worker as context runs there, and both requests are emitted from that
    // thread.
    worker.moveToThread(&thread);

    QObject receiver;
    SceneRuleElement* registered = nullptr;
    bool applyRules = false;
    ModelingRule* requestedRule = nullptr;
    Qt::HANDLE receivingThread = nullptr;
    QEventLoop loop;
    QObject::connect(&worker, &RulesWorker::registerElementRequest, &receiver,
                     [&](SceneRuleElement* elem, bool apply) {
                         registered = elem;
                         applyRules = apply;
                         receivingThread = QThread::currentThreadId();
                     },
                     Qt::QueuedConnection);
    QObject::connect(&worker, &RulesWorker::getCandidateToCloneRequest, &receiver,
                     [&](ModelingRule* r) {
                         requestedRule = r;
                         // Queued events posted to one thread are handled in the order they were
                         // posted, so when this slot runs the registration slot has already run
                         // and the loop can stop.
                         loop.quit();
                     },
                     Qt::QueuedConnection);
    QObject::connect(&thread, &QThread::started, &worker, [&] {
        worker.foo();
        emit worker.registerElementRequest(&element, true);
        emit worker.getCandidateToCloneRequest(&rule);
    });
    thread.start();
    // The timer ends the loop after 5 seconds if the second request never arrives, so a broken
    // connection fails the checks below instead of hanging the test.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    thread.quit();
    thread.wait();

    EXPECT_EQ(registered, &element);
    EXPECT_TRUE(applyRules);
    EXPECT_EQ(requestedRule, &rule);
    // A queued connection runs the slot on the receiver's thread; the receiver was created on the
    // test thread, so the slot must have run on the thread the test runs on.
    EXPECT_EQ(receivingThread, QThread::currentThreadId());
}
