-- Back-office database of the damage-clearing module: clearing tables, the masters and
-- settings the module reads, the shop stock the stock procedures move, the views over
-- them and the tables of the service components.
--
-- Text columns compare without regard to case (COLLATE NOCASE), as the back office's
-- server does; date-time columns hold "yyyy-MM-dd HH:mm:ss". They are declared
-- "DATETIME TEXT": the layer reads a type naming DATE or TIME as a date-time, and TEXT gives
-- them text affinity, so the engine never tries to read the stored text as a number when a
-- date is stored or compared.

-- ---------------------------------------------------------------------------------------
-- Company, currencies and exchange rates
-- ---------------------------------------------------------------------------------------

CREATE TABLE acurrencymaster (
    currencyid      INTEGER NOT NULL PRIMARY KEY,
    currencycode    TEXT NOT NULL COLLATE NOCASE,
    currencyname    TEXT COLLATE NOCASE,
    decimalplaces   INTEGER NOT NULL DEFAULT 2
);

CREATE TABLE acompanymaster (
    companyid       INTEGER NOT NULL PRIMARY KEY,
    name            TEXT NOT NULL COLLATE NOCASE,
    CurrencyID      INTEGER NOT NULL,
    Address1        TEXT COLLATE NOCASE,
    Address2        TEXT COLLATE NOCASE,
    Address3        TEXT COLLATE NOCASE
);

CREATE TABLE aSettings (
    CompanyID       INTEGER NOT NULL PRIMARY KEY,
    CashGroupID     INTEGER
);

CREATE TABLE ExchangeRate (
    CompanyID       INTEGER NOT NULL,
    ExchangeID      INTEGER NOT NULL,
    exchangedate    DATETIME TEXT,
    remarks         TEXT COLLATE NOCASE,
    PRIMARY KEY (CompanyID, ExchangeID)
);

CREATE TABLE ExchangeRateDetail (
    CompanyID       INTEGER NOT NULL,
    ExchangeID      INTEGER NOT NULL,
    CurrencyID      INTEGER NOT NULL,
    BuyingRate      DECIMAL(18,6),
    SellingRate     DECIMAL(18,6),
    PRIMARY KEY (CompanyID, ExchangeID, CurrencyID)
);
CREATE INDEX ix_ExchangeRateDetail_currency ON ExchangeRateDetail (CompanyID, CurrencyID);

CREATE TABLE aPackageSettings (
    companyid               INTEGER NOT NULL PRIMARY KEY,
    InventoryID             INTEGER,
    stocktransfercontrolacc INTEGER,
    IntegerQuantity         INTEGER NOT NULL DEFAULT 0 CHECK (IntegerQuantity IN (0, 1))
);

CREATE TABLE aaccountmaster (
    CompanyID       INTEGER NOT NULL,
    accountID       INTEGER NOT NULL,
    accountname     TEXT COLLATE NOCASE,
    currencyid      INTEGER,
    PRIMARY KEY (CompanyID, accountID)
);

CREATE TABLE avendormaster (
    CompanyID       INTEGER NOT NULL,
    vendorID        INTEGER NOT NULL,
    vendorname      TEXT COLLATE NOCASE,
    currencyid      INTEGER,
    PRIMARY KEY (CompanyID, vendorID)
);

CREATE TABLE acustomermaster (
    CompanyID       INTEGER NOT NULL,
    customerID      INTEGER NOT NULL,
    customername    TEXT COLLATE NOCASE,
    currencyid      INTEGER,
    PRIMARY KEY (CompanyID, customerID)
);

CREATE TABLE aDepartmentMaster (
    DepartmentID    INTEGER NOT NULL PRIMARY KEY,
    CompanyID       INTEGER NOT NULL,
    departmentname  TEXT COLLATE NOCASE,
    depcurrencyid   INTEGER
);

CREATE TABLE aFinancialYear (
    FinancialId      INTEGER NOT NULL PRIMARY KEY,
    CompanyID        INTEGER,
    startdate        DATETIME TEXT,
    enddate          DATETIME TEXT,
    CurFinancialYear INTEGER NOT NULL DEFAULT 0 CHECK (CurFinancialYear IN (0, 1))
);

CREATE TABLE aPrefix (
    CompanyID       INTEGER NOT NULL,
    shopid          INTEGER NOT NULL,
    FinancialId     INTEGER NOT NULL,
    InterfaceID     INTEGER NOT NULL,
    Prefix          TEXT COLLATE NOCASE,
    PRIMARY KEY (CompanyID, shopid, FinancialId, InterfaceID)
);

-- ---------------------------------------------------------------------------------------
-- Shops
-- ---------------------------------------------------------------------------------------

CREATE TABLE acountrymaster (
    countryid       INTEGER NOT NULL PRIMARY KEY,
    CountryName     TEXT NOT NULL COLLATE NOCASE
);

CREATE TABLE acity (
    cityid          INTEGER NOT NULL PRIMARY KEY,
    CityName        TEXT NOT NULL COLLATE NOCASE,
    countryid       INTEGER
);

CREATE TABLE ashops (
    shopid                  INTEGER NOT NULL PRIMARY KEY,
    companyid               INTEGER,
    shopname                TEXT NOT NULL COLLATE NOCASE,
    address                 TEXT COLLATE NOCASE,
    countryid               INTEGER,
    cityid                  INTEGER,
    telephoneno             TEXT COLLATE NOCASE,
    faxno                   TEXT COLLATE NOCASE,
    stockWriteoffAccID      INTEGER,
    DepartmentID            INTEGER,
    RevisedCostPricePercent DECIMAL(18,3)
);

CREATE TABLE LOsSettings (
    shopid          INTEGER NOT NULL PRIMARY KEY,
    sNoofBackDays   INTEGER
);

-- Day closes of the shops; a shop that never closed a day has no row.
CREATE TABLE ashopclosedate (
    shopid          INTEGER NOT NULL PRIMARY KEY,
    closedate       DATETIME TEXT
);

CREATE TABLE ashopprintmessages (
    shopid          INTEGER NOT NULL,
    transtype       TEXT NOT NULL COLLATE NOCASE,
    messageid       INTEGER NOT NULL,
    allignment      TEXT COLLATE NOCASE,
    message         TEXT COLLATE NOCASE,
    PRIMARY KEY (shopid, transtype, messageid)
);

-- ---------------------------------------------------------------------------------------
-- Users and rights
-- ---------------------------------------------------------------------------------------

CREATE TABLE lousers (
    userid          INTEGER NOT NULL,
    shopid          INTEGER NOT NULL,
    username        TEXT NOT NULL COLLATE NOCASE,
    PRIMARY KEY (userid, shopid)
);

CREATE TABLE aUsers (
    ShopID          INTEGER NOT NULL,
    userid          INTEGER NOT NULL,
    username        TEXT NOT NULL COLLATE NOCASE,
    PRIMARY KEY (ShopID, userid)
);

CREATE TABLE louserrights (
    userid          INTEGER NOT NULL,
    InterfaceID     INTEGER NOT NULL,
    FunctionRights  TEXT COLLATE NOCASE,
    PRIMARY KEY (userid, InterfaceID)
);

-- ---------------------------------------------------------------------------------------
-- Items and stock
-- ---------------------------------------------------------------------------------------

CREATE TABLE aUnit (
    UnitId          INTEGER NOT NULL PRIMARY KEY,
    UnitCode        TEXT NOT NULL COLLATE NOCASE,
    UnitName        TEXT COLLATE NOCASE
);

CREATE TABLE aItem (
    itemid          INTEGER NOT NULL PRIMARY KEY,
    itemcode        TEXT NOT NULL COLLATE NOCASE,
    itemname        TEXT NOT NULL COLLATE NOCASE,
    UnitsId         INTEGER NOT NULL,
    itemrate        DECIMAL(18,3)
);
CREATE UNIQUE INDEX ux_aItem_itemcode ON aItem (itemcode);

CREATE TABLE ashipment (
    shipmentid      INTEGER NOT NULL PRIMARY KEY,
    shipmentno      TEXT NOT NULL COLLATE NOCASE,
    receivedate     DATETIME TEXT
);

CREATE TABLE ShopStock (
    shopid          INTEGER,
    itemid          INTEGER,
    shipmentid      INTEGER,
    goodstock       DECIMAL(18,3) NOT NULL DEFAULT 0,
    badstock        DECIMAL(18,3) NOT NULL DEFAULT 0,
    PRIMARY KEY (shopid, itemid, shipmentid)
);

CREATE TABLE ShopStockLedger (
    ledgerid        INTEGER PRIMARY KEY AUTOINCREMENT,
    shopid          INTEGER NOT NULL,
    itemid          INTEGER NOT NULL,
    shipmentid      INTEGER NOT NULL,
    transdate       DATETIME TEXT NOT NULL,
    transtype       TEXT NOT NULL COLLATE NOCASE,
    refid           INTEGER,
    goodqty         DECIMAL(18,3) NOT NULL DEFAULT 0,
    badqty          DECIMAL(18,3) NOT NULL DEFAULT 0
);
CREATE INDEX ix_ShopStockLedger_stock ON ShopStockLedger (shopid, itemid, shipmentid, transdate);
CREATE INDEX ix_ShopStockLedger_ref ON ShopStockLedger (transtype, refid);

-- ---------------------------------------------------------------------------------------
-- Damage clearings
-- ---------------------------------------------------------------------------------------

CREATE TABLE LOsShopDamageClearingHeader (
    dchclearingid       INTEGER NOT NULL PRIMARY KEY,
    dchclearingno       TEXT NOT NULL COLLATE NOCASE,
    dchshopid           INTEGER NOT NULL,
    dchclearingdate     DATETIME TEXT NOT NULL,
    dchclearingdoneby   TEXT COLLATE NOCASE CHECK (length(dchclearingdoneby) <= 50),
    dchRemarks          TEXT COLLATE NOCASE CHECK (length(dchRemarks) <= 250),
    dchcancelled        INTEGER NOT NULL DEFAULT 0 CHECK (dchcancelled IN (0, 1)),
    dchCancelledRemarks TEXT COLLATE NOCASE CHECK (length(dchCancelledRemarks) <= 200),
    dchconexrate        DECIMAL(18,6),
    dchdepexrate        DECIMAL(18,6),
    dchexchangerates    TEXT COLLATE NOCASE,
    updatetime          DATETIME TEXT
);
CREATE INDEX ix_LOsShopDamageClearingHeader_shopdate
    ON LOsShopDamageClearingHeader (dchshopid, dchclearingdate);

CREATE TABLE LOsShopDamageClearingDetails (
    dcdclearingid       INTEGER NOT NULL,
    dcdshopid           INTEGER NOT NULL,
    dcditemid           INTEGER NOT NULL,
    dcdShipmentID       INTEGER NOT NULL,
    dcdAvailableQty     DECIMAL(18,3) NOT NULL DEFAULT 0,
    dcdwriteoffqty      DECIMAL(18,3) NOT NULL DEFAULT 0,
    PRIMARY KEY (dcdclearingid, dcdshopid, dcditemid, dcdShipmentID)
);

-- ---------------------------------------------------------------------------------------
-- Layout catalogues
-- ---------------------------------------------------------------------------------------

CREATE TABLE atables (
    tableid         INTEGER NOT NULL PRIMARY KEY,
    tablename       TEXT NOT NULL COLLATE NOCASE
);

-- The catalogue's row order (columnid) is the order of the grid's columns.
CREATE TABLE atablecolumns (
    columnid        INTEGER PRIMARY KEY AUTOINCREMENT,
    tableid         INTEGER NOT NULL,
    columnheader    TEXT COLLATE NOCASE,
    columnname      TEXT COLLATE NOCASE
);
CREATE INDEX ix_atablecolumns_table ON atablecolumns (tableid, columnid);

CREATE TABLE alistviewheader (
    lvwid           INTEGER NOT NULL PRIMARY KEY,
    lvwtransname    TEXT COLLATE NOCASE,
    lvwname         TEXT COLLATE NOCASE,
    lvwmodulename   TEXT COLLATE NOCASE
);

CREATE TABLE alistviewdetails (
    lvwdid          INTEGER NOT NULL,
    lvwcolid        INTEGER NOT NULL,
    lvwdcolwidth    REAL,
    lvwdcolalign    INTEGER NOT NULL DEFAULT 0 CHECK (lvwdcolalign IN (0, 1, 2)),
    PRIMARY KEY (lvwdid, lvwcolid)
);

-- ---------------------------------------------------------------------------------------
-- Service components: auditing, error log, grid layouts
-- ---------------------------------------------------------------------------------------

CREATE TABLE AuditWorkSession (
    sessionid       INTEGER PRIMARY KEY AUTOINCREMENT,
    companyid       INTEGER,
    shopid          INTEGER,
    userid          INTEGER,
    interfaceid     INTEGER,
    openedat        DATETIME TEXT
);

CREATE TABLE AuditRecord (
    auditid         INTEGER PRIMARY KEY AUTOINCREMENT,
    sessionid       INTEGER,
    companyid       INTEGER,
    shopid          INTEGER,
    userid          INTEGER,
    interfaceid     INTEGER,
    recordid        TEXT COLLATE NOCASE,
    recordno        TEXT COLLATE NOCASE,
    action          TEXT COLLATE NOCASE,
    loggedtime      DATETIME TEXT,
    savedat         DATETIME TEXT,
    detail          TEXT COLLATE NOCASE
);
CREATE INDEX ix_AuditRecord_session ON AuditRecord (sessionid);

CREATE TABLE ErrorLog (
    errorid          INTEGER PRIMARY KEY AUTOINCREMENT,
    loggedat         DATETIME TEXT,
    formname         TEXT COLLATE NOCASE,
    username         TEXT COLLATE NOCASE,
    routinename      TEXT COLLATE NOCASE,
    errornumber      INTEGER,
    errorsource      TEXT COLLATE NOCASE,
    errordescription TEXT COLLATE NOCASE,
    mode             TEXT COLLATE NOCASE
);

CREATE TABLE GridLayout (
    userid          INTEGER,
    companyid       INTEGER,
    gridname        TEXT COLLATE NOCASE,
    colindex        INTEGER,
    colwidth        INTEGER,
    PRIMARY KEY (userid, companyid, gridname, colindex)
);

-- ---------------------------------------------------------------------------------------
-- Views
-- ---------------------------------------------------------------------------------------

CREATE VIEW vwInquiryShopStock AS
    SELECT shopid, itemid AS itemID, shipmentid, goodstock, badstock
    FROM ShopStock;

CREATE VIEW vwItemDescription AS
    SELECT itemid, itemname AS ItemDescription
    FROM aItem;

CREATE VIEW vwitemdescriptionPrint AS
    SELECT itemid, itemname AS itemdescription
    FROM aItem;

CREATE VIEW vwshopdamageclearing AS
    SELECT dchclearingid, dchclearingno, dchshopid, dchclearingdate, dchclearingdoneby,
           dchRemarks, dchcancelled, dchCancelledRemarks, dchconexrate, dchdepexrate,
           dchexchangerates, updatetime
    FROM LOsShopDamageClearingHeader;

CREATE VIEW vwshopCloseDate AS
    SELECT shopid, closedate
    FROM ashopclosedate;

-- ---------------------------------------------------------------------------------------
-- Schema version (one row)
-- ---------------------------------------------------------------------------------------

CREATE TABLE SchemaVersion (
    version         INTEGER NOT NULL
);
