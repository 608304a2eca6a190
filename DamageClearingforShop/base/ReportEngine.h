#pragma once

// The report engine's automation objects, as the print dialog drives them: the application
// (created by ProgID "Crystal.CRPE.Application" through the component registry), a report
// opened from a file, the report's preview-window options and its formula fields. Only the
// interface lives here; an engine registers its factory under ReportEngineProgId, and
// without one createObject raises 429 ("ActiveX component can't create object").
// Every call may raise ModuleError (log-on refused, report file missing, formula position
// that does not exist).

#include "base/ComponentRegistry.h"

#include <QString>
#include <QVariant>

#include <memory>

namespace dmgclr {

inline const QString ReportEngineProgId = QStringLiteral("Crystal.CRPE.Application");

class ReportFormulaField {
public:
    virtual ~ReportFormulaField() = default;
    // Sets the formula's value (dispatch id 16): an integer, a double or a text.
    virtual void setFormula(const QVariant &value) = 0;
};

class ReportFormulaFields {
public:
    virtual ~ReportFormulaFields() = default;
    // The formula field at a 1-based position (default member, dispatch id 0).
    virtual std::shared_ptr<ReportFormulaField> item(qint16 position) = 0;
};

class ReportPreviewOptions {
public:
    virtual ~ReportPreviewOptions() = default;
    // Sets the option with the given dispatch id (the dialog sets 8, 7, 14 and 12 to true).
    virtual void setOption(int dispatchId, bool value) = 0;
};

class ReportDocument {
public:
    virtual ~ReportDocument() = default;
    virtual std::shared_ptr<ReportPreviewOptions> previewOptions() = 0;   // dispatch id 28
    virtual std::shared_ptr<ReportFormulaFields> formulaFields() = 0;     // dispatch id 27
    // Opens the preview window (dispatch id 33) and returns while it stays open.
    virtual void preview(const QString &title, qint16 left, qint16 top, qint16 width, qint16 height,
                         qint32 windowStyle) = 0;
};

class ReportEngineApplication : public Component {
public:
    // Dispatch id 6: the database library, server (data source), database, user and password.
    virtual void logOn(const QString &library, const QString &server, const QString &database,
                       const QString &user, const QString &password) = 0;
    // Dispatch id 5: opens a report file; the path is passed by reference as on the platform.
    virtual std::shared_ptr<ReportDocument> openReport(QString &path) = 0;
};

} // namespace dmgclr
