#pragma once

#include "Form.h"

// Not built yet: its command opens an empty window.
class DB_BUCH_FRM final : public Form {
public:
    explicit DB_BUCH_FRM(Services services);

private:
    void buildWindow(QDialog &window) override;
};
