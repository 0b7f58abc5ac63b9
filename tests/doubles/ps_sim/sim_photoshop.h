#pragma once

#include "sim_document.h"
#include "sim_raster.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The state of the simulated Photoshop that outlives one script: the open documents in the order
// they were opened, the front one, the clipboard, the preferences scripts change and restore, and
// what scripts printed. Scripts run one at a time, so nothing here is locked; the simulator
// serialises access.
class SimPhotoshop {
public:
    // Units and DialogModes as their scripting constants number them.
    static constexpr int pixels = 1;
    static constexpr int centimetres = 3;
    static constexpr int dialogsAll = 1;

    SimPhotoshop() = default;
    SimPhotoshop(const SimPhotoshop &other);
    SimPhotoshop &operator=(const SimPhotoshop &other);

    const std::vector<std::shared_ptr<SimDocument>> &documents() const { return m_documents; }
    std::shared_ptr<SimDocument> document(int id) const;
    // The document in front; null when none is open.
    std::shared_ptr<SimDocument> active() const;
    void activate(int id);
    // Opens `document` after the others and brings it to the front.
    std::shared_ptr<SimDocument> add(std::unique_ptr<SimDocument> document);
    // Closes the document. When it was in front, the tab after it comes to the front (the one
    // before it when it was the last): not necessarily the document that was in front earlier.
    void close(int id);
    int nextDocumentId() { return ++m_lastDocumentId; }

    const std::optional<SimRaster> &clipboard() const { return m_clipboard; }
    void setClipboard(SimRaster pixels) { m_clipboard = std::move(pixels); }

    int rulerUnits = centimetres;
    int typeUnits = 5;
    int displayDialogs = dialogsAll;
    QStringList console;

    // One piece of a script's write to a file, and how long the writer pauses after it.
    struct WritePiece {
        QByteArray bytes;
        int pauseMs = 0;
    };
    // Decides how a script's write reaches the file: the simulator's fault modes drop or split
    // the answer here. Without it every write arrives whole.
    std::function<std::vector<WritePiece>(const QString &path, const QByteArray &bytes)> planWrite;

private:
    std::vector<std::shared_ptr<SimDocument>> m_documents;
    int m_active = 0;
    int m_lastDocumentId = 0;
    std::optional<SimRaster> m_clipboard;
};
