/*
 * Finds the dialog, if any, that must come before a Photoshop action. The rule itself is in
 * decide; check collects the facts for it probe by probe and returns early once the answer is
 * settled.
 */
#include "photoshop/ps_gate.h"

PsGate::PsGate(Probes probes)
    : m_probes(std::move(probes))
{
}

PsGateDialog PsGate::decide(PsGateAction action, const PsGateFacts &facts)
{
    if (action != PsGateAction::insert && !facts.installationConfigured)
        return PsGateDialog::noPs;
    // Comes after the installation test, so even a generation without Photoshop needs a configured
    // installation.
    if (action == PsGateAction::generationWithoutPhotoshop || facts.pluginAnswers)
        return PsGateDialog::none;
    if (!facts.pluginFilePresent)
        return PsGateDialog::pixvaneDownload;
    return facts.photoshopRunning ? PsGateDialog::psRestart : PsGateDialog::psOpen;
}

QCoro::Task<PsGateDialog> PsGate::check(PsGateAction action) const
{
    // Each probe is asked only when the rule still depends on it; the facts not asked keep a
    // value that cannot change the answer.
    PsGateFacts facts;
    // Insertion skips the installation probe, and decide ignores this fact for it.
    facts.installationConfigured = true;
    if (action != PsGateAction::insert) {
        facts.installationConfigured = co_await m_probes.installationConfigured();
        if (!facts.installationConfigured)
            co_return PsGateDialog::noPs;
    }
    if (action == PsGateAction::generationWithoutPhotoshop)
        co_return PsGateDialog::none;
    facts.pluginAnswers = co_await m_probes.pluginAnswers();
    if (!facts.pluginAnswers) {
        facts.pluginFilePresent = co_await m_probes.pluginFilePresent();
        // With the file missing, photoshopRunning stays false unasked, since decide returns
        // pixvaneDownload before reading it.
        if (facts.pluginFilePresent)
            facts.photoshopRunning = co_await m_probes.photoshopRunning();
    }
    co_return decide(action, facts);
}
