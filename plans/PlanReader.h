#pragma once

#include "framework/KorvelMessages.h"
#include "plans/PlanModel.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// Reading plan detail documents: a JSON file as the plan API serves it ({"data": {...}}) or the
// bare plan object. A document that is not a plan, or a field of the wrong type or with a value the
// format does not allow, is refused ("Plan document"): the text names the file and the JSON path.

struct TPlanRead {
    TPlan plan;
    TResult result; // failed: refused, plan is empty
};

TPlanRead ReadPlanJson(const QByteArray& json, const QString& file);
TPlanRead ReadPlanFile(const QString& file);

// The plans of files and folders (a folder gives its "*.json" files, sorted by name). Refused
// documents are left out and told in refused; a name that is neither a file nor a folder is too.
struct TPlanSet {
    std::vector<TPlan> plans;
    TResults refused;
};
TPlanSet ReadPlanSet(const QStringList& filesOrFolders);

// The caption of what reading plans tells.
QString PlanDocumentCaption();
