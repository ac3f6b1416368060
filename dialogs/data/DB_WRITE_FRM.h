#pragma once

#include "Form.h"

// Not built yet: its command opens an empty window.
class DB_WRITE_FRM final : public Form {
public:
    explicit DB_WRITE_FRM(Services services);

private:
    void buildWindow(QDialog &window) override;
};
