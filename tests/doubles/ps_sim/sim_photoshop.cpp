/*
 * Keeps the open documents in a vector and the front one as an id, which active() looks up afresh
 * on each call. add() and close() keep that id on an open document, or at 0 when none is left.
 * Copying clones the documents instead of sharing their pointers, and the copy constructor relies
 * on assignment for this.
 */
#include "sim_photoshop.h"

#include <algorithm>

SimPhotoshop::SimPhotoshop(const SimPhotoshop &other)
{
    *this = other;
}

SimPhotoshop &SimPhotoshop::operator=(const SimPhotoshop &other)
{
    if (this == &other)
        return *this;
    m_documents.clear();
    for (const auto &document : other.m_documents)
        m_documents.push_back(document->clone());
    m_active = other.m_active;
    m_lastDocumentId = other.m_lastDocumentId;
    m_clipboard = other.m_clipboard;
    rulerUnits = other.rulerUnits;
    typeUnits = other.typeUnits;
    displayDialogs = other.displayDialogs;
    console = other.console;
    planWrite = other.planWrite;
    return *this;
}

std::shared_ptr<SimDocument> SimPhotoshop::document(int id) const
{
    for (const auto &document : m_documents) {
        if (document->id() == id)
            return document;
    }
    return nullptr;
}

std::shared_ptr<SimDocument> SimPhotoshop::active() const
{
    return document(m_active);
}

void SimPhotoshop::activate(int id)
{
    if (document(id))
        m_active = id;
}

std::shared_ptr<SimDocument> SimPhotoshop::add(std::unique_ptr<SimDocument> document)
{
    std::shared_ptr<SimDocument> added(std::move(document));
    // A document may bring an id that did not come from nextDocumentId(). Raising the counter
    // keeps later ids distinct: after id 7 the next is at least 8.
    m_lastDocumentId = std::max(m_lastDocumentId, added->id());
    m_documents.push_back(added);
    m_active = added->id();
    return added;
}

void SimPhotoshop::close(int id)
{
    const auto found = std::find_if(m_documents.begin(), m_documents.end(), [id](const auto &d) { return d->id() == id; });
    if (found == m_documents.end())
        return;
    // The index is taken first because erase() invalidates the iterator.
    const auto at = found - m_documents.begin();
    m_documents.erase(found);
    if (m_active != id)
        return;
    // After the erase, the index names the document that followed. Closing index 1 of three picks
    // the former third; closing index 2 is clamped to 1.
    if (m_documents.empty())
        m_active = 0;
    else
        m_active = m_documents[std::size_t(std::min<std::ptrdiff_t>(at, std::ptrdiff_t(m_documents.size()) - 1))]->id();
}
