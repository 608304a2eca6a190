-- Why stock was cleared and what it cost: the company's list of damage reasons, the reason
-- chosen for a whole clearing, and per clearing line its reason, note and the unit cost
-- frozen when the line was saved. The suite's clearing tables keep their columns; a line
-- without a row here has no reason given ("Not given"). dclreasonid is the line's own reason,
-- dclreasonapplied the one that applied when it was saved (its own, else the clearing's),
-- which the loss analysis groups by.

CREATE TABLE LOsDamageReason (
    companyid       INTEGER NOT NULL,
    reasonid        INTEGER NOT NULL,
    reasoncode      TEXT NOT NULL COLLATE NOCASE CHECK (length(reasoncode) BETWEEN 1 AND 10),
    reasontext      TEXT NOT NULL COLLATE NOCASE CHECK (length(reasontext) BETWEEN 1 AND 60),
    noterequired    INTEGER NOT NULL DEFAULT 0 CHECK (noterequired IN (0, 1)),
    retired         INTEGER NOT NULL DEFAULT 0 CHECK (retired IN (0, 1)),
    PRIMARY KEY (companyid, reasonid)
);
CREATE UNIQUE INDEX ux_LOsDamageReason_code ON LOsDamageReason (companyid, reasoncode);

-- A reason is retired, never deleted: clearings keep their labels.
CREATE TRIGGER tr_LOsDamageReason_keep BEFORE DELETE ON LOsDamageReason
BEGIN
    SELECT RAISE(ABORT, 'A damage reason is retired, never deleted');
END;

CREATE TABLE LOsShopDamageClearingReason (
    dcrclearingid   INTEGER NOT NULL,
    dcrshopid       INTEGER NOT NULL,
    dcrreasonid     INTEGER,
    dcrnote         TEXT COLLATE NOCASE CHECK (length(dcrnote) <= 200),
    PRIMARY KEY (dcrclearingid, dcrshopid)
);

CREATE TABLE LOsShopDamageClearingLine (
    dclclearingid   INTEGER NOT NULL,
    dclshopid       INTEGER NOT NULL,
    dclitemid       INTEGER NOT NULL,
    dclShipmentID   INTEGER NOT NULL,
    dclreasonid     INTEGER,
    dclreasonapplied INTEGER,
    dclnote         TEXT COLLATE NOCASE CHECK (length(dclnote) <= 200),
    dclvaluedqty    DECIMAL(18,3) NOT NULL DEFAULT 0,
    dclunitcost     DECIMAL(18,6) NOT NULL DEFAULT 0,
    PRIMARY KEY (dclclearingid, dclshopid, dclitemid, dclShipmentID)
);

-- The analysis reads a shop's clearings by date and state.
CREATE INDEX ix_LOsShopDamageClearingHeader_datestate
    ON LOsShopDamageClearingHeader (dchclearingdate, dchshopid, dchcancelled);

-- Clearings saved before this step: their lines are valued at today's cost, once, and
-- carry no reason.
INSERT INTO LOsShopDamageClearingLine
    (dclclearingid, dclshopid, dclitemid, dclShipmentID, dclreasonid, dclreasonapplied, dclnote, dclvaluedqty,
     dclunitcost)
SELECT d.dcdclearingid, d.dcdshopid, d.dcditemid, d.dcdShipmentID, NULL, NULL, NULL, d.dcdwriteoffqty,
       round(coalesce(i.itemrate, 0) * (1 + coalesce(s.RevisedCostPricePercent, 0) / 100.0), 6)
FROM LOsShopDamageClearingDetails d
JOIN aItem i ON i.itemid = d.dcditemid
LEFT JOIN ashops s ON s.shopid = d.dcdshopid;
