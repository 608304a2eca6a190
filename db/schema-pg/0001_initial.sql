-- Back-office database of the damage-clearing module on a PostgreSQL server: the same tables
-- and views as the embedded database, plus what the module's statements (in SQL Server's
-- dialect, translated by the connection) need from the server.
--
-- Text columns compare without regard to case (collation dmg_ci, non-deterministic ICU at
-- level 2: "dc1" = "DC1", accents still count), as the back office's server does; LIKE is
-- translated to ILIKE under a deterministic collation. Date-time columns are timestamps
-- without time zone holding the local time, as the embedded database holds it.
--
-- Everything is created in the first schema of the search path, so one server database can
-- hold several independent copies (one per schema).

CREATE COLLATION dmg_ci (provider = icu, locale = 'und-u-ks-level2', deterministic = false);

-- ---------------------------------------------------------------------------------------
-- The server functions the translated statements call
-- ---------------------------------------------------------------------------------------

-- text + text joins the texts, as on the back office's server.
CREATE OPERATOR + (LEFTARG = text, RIGHTARG = text, FUNCTION = pg_catalog.textcat);

-- len: characters without the trailing blanks.
CREATE FUNCTION dmg_len(value text) RETURNS integer LANGUAGE sql IMMUTABLE
    AS $$ SELECT length(rtrim(value, ' ')) $$;
CREATE FUNCTION dmg_len(value numeric) RETURNS integer LANGUAGE sql IMMUTABLE
    AS $$ SELECT length(value::text) $$;

CREATE FUNCTION dmg_right(value text, n integer) RETURNS text LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    IF n < 0 THEN
        RAISE EXCEPTION 'Invalid length parameter passed to the right function.';
    END IF;
    RETURN right(value, n);
END $$;

CREATE FUNCTION dmg_left(value text, n integer) RETURNS text LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    IF n < 0 THEN
        RAISE EXCEPTION 'Invalid length parameter passed to the left function.';
    END IF;
    RETURN left(value, n);
END $$;

-- isnumeric: blanks around; a currency sign "$" and a sign in either order; digits with
-- thousands commas and one decimal point; or an exponent (e or d) when there is neither a
-- currency sign nor a comma. Lone symbols ("$", "-", ".", ",") count, as the server takes them.
CREATE FUNCTION dmg_isnumeric(value text) RETURNS integer LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    t text COLLATE "C" := btrim(value, E' \t\r\n');
BEGIN
    IF t IS NULL OR t = '' THEN
        RETURN 0;
    END IF;
    IF t ~ E'^(\\$[ \t\r\n]*([+-][ \t\r\n]*)?|[+-][ \t\r\n]*(\\$[ \t\r\n]*)?)?[0-9,]*(\\.[0-9]*)?$' THEN
        RETURN 1;
    END IF;
    IF t ~ E'^([+-][ \t\r\n]*)?([0-9]+\\.?[0-9]*|\\.[0-9]+)[eEdD][+-]?[0-9]+$' THEN
        RETURN 1;
    END IF;
    RETURN 0;
END $$;
CREATE FUNCTION dmg_isnumeric(value numeric) RETURNS integer LANGUAGE sql IMMUTABLE
    AS $$ SELECT CASE WHEN value IS NULL THEN 0 ELSE 1 END $$;

-- convert(int, x): whole numbers truncated toward zero; a text must be a whole number (an
-- empty text or a lone sign is 0).
CREATE FUNCTION dmg_int8(value text) RETURNS bigint LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    t text COLLATE "C" := btrim(value, ' ');
BEGIN
    IF value IS NULL THEN
        RETURN NULL;
    END IF;
    IF t IN ('', '+', '-') THEN
        RETURN 0;
    END IF;
    IF t !~ '^[+-]?[0-9]+$' THEN
        RAISE EXCEPTION 'Conversion failed when converting the varchar value ''%'' to data type int.', value;
    END IF;
    IF length(ltrim(t, '+-0')) > 19 OR t::numeric NOT BETWEEN -9223372036854775808 AND 9223372036854775807 THEN
        RAISE EXCEPTION 'The conversion of the varchar value ''%'' overflowed an int column.', value;
    END IF;
    RETURN t::bigint;
END $$;
CREATE FUNCTION dmg_int8(value numeric) RETURNS bigint LANGUAGE sql IMMUTABLE
    AS $$ SELECT trunc(value)::bigint $$;
CREATE FUNCTION dmg_int8(value double precision) RETURNS bigint LANGUAGE sql IMMUTABLE
    AS $$ SELECT trunc(value)::bigint $$;

CREATE FUNCTION dmg_int(value text) RETURNS integer LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    n bigint := dmg_int8(value);
BEGIN
    IF n NOT BETWEEN -2147483648 AND 2147483647 THEN
        RAISE EXCEPTION 'The conversion of the varchar value ''%'' overflowed an int column.', value;
    END IF;
    RETURN n;
END $$;
CREATE FUNCTION dmg_int(value numeric) RETURNS integer LANGUAGE sql IMMUTABLE
    AS $$ SELECT trunc(value)::integer $$;
CREATE FUNCTION dmg_int(value double precision) RETURNS integer LANGUAGE sql IMMUTABLE
    AS $$ SELECT trunc(value)::integer $$;

-- getdate(): the local time to the second.
CREATE FUNCTION dmg_getdate() RETURNS timestamp LANGUAGE sql STABLE
    AS $$ SELECT date_trunc('second', localtimestamp) $$;

-- ---------------------------------------------------------------------------------------
-- Company, currencies and exchange rates
-- ---------------------------------------------------------------------------------------

CREATE TABLE acurrencymaster (
    currencyid      integer NOT NULL PRIMARY KEY,
    currencycode    text NOT NULL COLLATE dmg_ci,
    currencyname    text COLLATE dmg_ci,
    decimalplaces   integer NOT NULL DEFAULT 2
);

CREATE TABLE acompanymaster (
    companyid       integer NOT NULL PRIMARY KEY,
    name            text NOT NULL COLLATE dmg_ci,
    CurrencyID      integer NOT NULL,
    Address1        text COLLATE dmg_ci,
    Address2        text COLLATE dmg_ci,
    Address3        text COLLATE dmg_ci
);

CREATE TABLE aSettings (
    CompanyID       integer NOT NULL PRIMARY KEY,
    CashGroupID     integer
);

CREATE TABLE ExchangeRate (
    CompanyID       integer NOT NULL,
    ExchangeID      integer NOT NULL,
    exchangedate    timestamp,
    remarks         text COLLATE dmg_ci,
    PRIMARY KEY (CompanyID, ExchangeID)
);

CREATE TABLE ExchangeRateDetail (
    CompanyID       integer NOT NULL,
    ExchangeID      integer NOT NULL,
    CurrencyID      integer NOT NULL,
    BuyingRate      numeric(18,6),
    SellingRate     numeric(18,6),
    PRIMARY KEY (CompanyID, ExchangeID, CurrencyID)
);
CREATE INDEX ix_ExchangeRateDetail_currency ON ExchangeRateDetail (CompanyID, CurrencyID);

CREATE TABLE aPackageSettings (
    companyid               integer NOT NULL PRIMARY KEY,
    InventoryID             integer,
    stocktransfercontrolacc integer,
    IntegerQuantity         integer NOT NULL DEFAULT 0 CHECK (IntegerQuantity IN (0, 1))
);

CREATE TABLE aaccountmaster (
    CompanyID       integer NOT NULL,
    accountID       integer NOT NULL,
    accountname     text COLLATE dmg_ci,
    currencyid      integer,
    PRIMARY KEY (CompanyID, accountID)
);

CREATE TABLE avendormaster (
    CompanyID       integer NOT NULL,
    vendorID        integer NOT NULL,
    vendorname      text COLLATE dmg_ci,
    currencyid      integer,
    PRIMARY KEY (CompanyID, vendorID)
);

CREATE TABLE acustomermaster (
    CompanyID       integer NOT NULL,
    customerID      integer NOT NULL,
    customername    text COLLATE dmg_ci,
    currencyid      integer,
    PRIMARY KEY (CompanyID, customerID)
);

CREATE TABLE aDepartmentMaster (
    DepartmentID    integer NOT NULL PRIMARY KEY,
    CompanyID       integer NOT NULL,
    departmentname  text COLLATE dmg_ci,
    depcurrencyid   integer
);

CREATE TABLE aFinancialYear (
    FinancialId      integer NOT NULL PRIMARY KEY,
    CompanyID        integer,
    startdate        timestamp,
    enddate          timestamp,
    CurFinancialYear integer NOT NULL DEFAULT 0 CHECK (CurFinancialYear IN (0, 1))
);

CREATE TABLE aPrefix (
    CompanyID       integer NOT NULL,
    shopid          integer NOT NULL,
    FinancialId     integer NOT NULL,
    InterfaceID     integer NOT NULL,
    Prefix          text COLLATE dmg_ci,
    PRIMARY KEY (CompanyID, shopid, FinancialId, InterfaceID)
);

-- ---------------------------------------------------------------------------------------
-- Shops
-- ---------------------------------------------------------------------------------------

CREATE TABLE acountrymaster (
    countryid       integer NOT NULL PRIMARY KEY,
    CountryName     text NOT NULL COLLATE dmg_ci
);

CREATE TABLE acity (
    cityid          integer NOT NULL PRIMARY KEY,
    CityName        text NOT NULL COLLATE dmg_ci,
    countryid       integer
);

CREATE TABLE ashops (
    shopid                  integer NOT NULL PRIMARY KEY,
    companyid               integer,
    shopname                text NOT NULL COLLATE dmg_ci,
    address                 text COLLATE dmg_ci,
    countryid               integer,
    cityid                  integer,
    telephoneno             text COLLATE dmg_ci,
    faxno                   text COLLATE dmg_ci,
    stockWriteoffAccID      integer,
    DepartmentID            integer,
    RevisedCostPricePercent numeric(18,3)
);

CREATE TABLE LOsSettings (
    shopid          integer NOT NULL PRIMARY KEY,
    sNoofBackDays   integer
);

-- Day closes of the shops; a shop that never closed a day has no row.
CREATE TABLE ashopclosedate (
    shopid          integer NOT NULL PRIMARY KEY,
    closedate       timestamp
);

CREATE TABLE ashopprintmessages (
    shopid          integer NOT NULL,
    transtype       text NOT NULL COLLATE dmg_ci,
    messageid       integer NOT NULL,
    allignment      text COLLATE dmg_ci,
    message         text COLLATE dmg_ci,
    PRIMARY KEY (shopid, transtype, messageid)
);

-- ---------------------------------------------------------------------------------------
-- Users and rights
-- ---------------------------------------------------------------------------------------

CREATE TABLE lousers (
    userid          integer NOT NULL,
    shopid          integer NOT NULL,
    username        text NOT NULL COLLATE dmg_ci,
    PRIMARY KEY (userid, shopid)
);

CREATE TABLE aUsers (
    ShopID          integer NOT NULL,
    userid          integer NOT NULL,
    username        text NOT NULL COLLATE dmg_ci,
    PRIMARY KEY (ShopID, userid)
);

CREATE TABLE louserrights (
    userid          integer NOT NULL,
    InterfaceID     integer NOT NULL,
    FunctionRights  text COLLATE dmg_ci,
    PRIMARY KEY (userid, InterfaceID)
);

-- ---------------------------------------------------------------------------------------
-- Items and stock
-- ---------------------------------------------------------------------------------------

CREATE TABLE aUnit (
    UnitId          integer NOT NULL PRIMARY KEY,
    UnitCode        text NOT NULL COLLATE dmg_ci,
    UnitName        text COLLATE dmg_ci
);

CREATE TABLE aItem (
    itemid          integer NOT NULL PRIMARY KEY,
    itemcode        text NOT NULL COLLATE dmg_ci,
    itemname        text NOT NULL COLLATE dmg_ci,
    UnitsId         integer NOT NULL,
    itemrate        numeric(18,3)
);
CREATE UNIQUE INDEX ux_aItem_itemcode ON aItem (itemcode);

CREATE TABLE ashipment (
    shipmentid      integer NOT NULL PRIMARY KEY,
    shipmentno      text NOT NULL COLLATE dmg_ci,
    receivedate     timestamp
);

CREATE TABLE ShopStock (
    shopid          integer,
    itemid          integer,
    shipmentid      integer,
    goodstock       numeric(18,3) NOT NULL DEFAULT 0,
    badstock        numeric(18,3) NOT NULL DEFAULT 0,
    PRIMARY KEY (shopid, itemid, shipmentid)
);

CREATE TABLE ShopStockLedger (
    ledgerid        integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    shopid          integer NOT NULL,
    itemid          integer NOT NULL,
    shipmentid      integer NOT NULL,
    transdate       timestamp NOT NULL,
    transtype       text NOT NULL COLLATE dmg_ci,
    refid           integer,
    goodqty         numeric(18,3) NOT NULL DEFAULT 0,
    badqty          numeric(18,3) NOT NULL DEFAULT 0
);
CREATE INDEX ix_ShopStockLedger_stock ON ShopStockLedger (shopid, itemid, shipmentid, transdate);
CREATE INDEX ix_ShopStockLedger_ref ON ShopStockLedger (transtype, refid);

-- ---------------------------------------------------------------------------------------
-- Damage clearings
-- ---------------------------------------------------------------------------------------

CREATE TABLE LOsShopDamageClearingHeader (
    dchclearingid       integer NOT NULL PRIMARY KEY,
    dchclearingno       text NOT NULL COLLATE dmg_ci,
    dchshopid           integer NOT NULL,
    dchclearingdate     timestamp NOT NULL,
    dchclearingdoneby   text COLLATE dmg_ci CHECK (length(dchclearingdoneby) <= 50),
    dchRemarks          text COLLATE dmg_ci CHECK (length(dchRemarks) <= 250),
    dchcancelled        integer NOT NULL DEFAULT 0 CHECK (dchcancelled IN (0, 1)),
    dchCancelledRemarks text COLLATE dmg_ci CHECK (length(dchCancelledRemarks) <= 200),
    dchconexrate        numeric(18,6),
    dchdepexrate        numeric(18,6),
    dchexchangerates    text COLLATE dmg_ci,
    updatetime          timestamp
);
CREATE INDEX ix_LOsShopDamageClearingHeader_shopdate
    ON LOsShopDamageClearingHeader (dchshopid, dchclearingdate);

CREATE TABLE LOsShopDamageClearingDetails (
    dcdclearingid       integer NOT NULL,
    dcdshopid           integer NOT NULL,
    dcditemid           integer NOT NULL,
    dcdShipmentID       integer NOT NULL,
    dcdAvailableQty     numeric(18,3) NOT NULL DEFAULT 0,
    dcdwriteoffqty      numeric(18,3) NOT NULL DEFAULT 0,
    PRIMARY KEY (dcdclearingid, dcdshopid, dcditemid, dcdShipmentID)
);

-- ---------------------------------------------------------------------------------------
-- Layout catalogues
-- ---------------------------------------------------------------------------------------

CREATE TABLE atables (
    tableid         integer NOT NULL PRIMARY KEY,
    tablename       text NOT NULL COLLATE dmg_ci
);

-- The catalogue's row order (columnid) is the order of the grid's columns.
CREATE TABLE atablecolumns (
    columnid        integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    tableid         integer NOT NULL,
    columnheader    text COLLATE dmg_ci,
    columnname      text COLLATE dmg_ci
);
CREATE INDEX ix_atablecolumns_table ON atablecolumns (tableid, columnid);

CREATE TABLE alistviewheader (
    lvwid           integer NOT NULL PRIMARY KEY,
    lvwtransname    text COLLATE dmg_ci,
    lvwname         text COLLATE dmg_ci,
    lvwmodulename   text COLLATE dmg_ci
);

CREATE TABLE alistviewdetails (
    lvwdid          integer NOT NULL,
    lvwcolid        integer NOT NULL,
    lvwdcolwidth    real,
    lvwdcolalign    integer NOT NULL DEFAULT 0 CHECK (lvwdcolalign IN (0, 1, 2)),
    PRIMARY KEY (lvwdid, lvwcolid)
);

-- ---------------------------------------------------------------------------------------
-- Service components: auditing, error log, grid layouts
-- ---------------------------------------------------------------------------------------

CREATE TABLE AuditWorkSession (
    sessionid       integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    companyid       integer,
    shopid          integer,
    userid          integer,
    interfaceid     integer,
    openedat        timestamp
);

CREATE TABLE AuditRecord (
    auditid         integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    sessionid       integer,
    companyid       integer,
    shopid          integer,
    userid          integer,
    interfaceid     integer,
    recordid        text COLLATE dmg_ci,
    recordno        text COLLATE dmg_ci,
    action          text COLLATE dmg_ci,
    loggedtime      timestamp,
    savedat         timestamp,
    detail          text COLLATE dmg_ci
);
CREATE INDEX ix_AuditRecord_session ON AuditRecord (sessionid);

CREATE TABLE ErrorLog (
    errorid          integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    loggedat         timestamp,
    formname         text COLLATE dmg_ci,
    username         text COLLATE dmg_ci,
    routinename      text COLLATE dmg_ci,
    errornumber      integer,
    errorsource      text COLLATE dmg_ci,
    errordescription text COLLATE dmg_ci,
    mode             text COLLATE dmg_ci
);

CREATE TABLE GridLayout (
    userid          integer,
    companyid       integer,
    gridname        text COLLATE dmg_ci,
    colindex        integer,
    colwidth        integer,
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
    version         integer NOT NULL
);

-- Two tills can compute the same next clearing number; the second save fails and is retried.
CREATE UNIQUE INDEX ux_LOsShopDamageClearingHeader_no
    ON LOsShopDamageClearingHeader (dchshopid, dchclearingno);

-- ---------------------------------------------------------------------------------------
-- Stored procedures
-- ---------------------------------------------------------------------------------------

-- A parameter that must be a whole number (the module passes numbers or their texts).
CREATE FUNCTION dmg_whole_number(procedure_name text, what text, value text) RETURNS integer
LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    IF value IS NULL OR btrim(value) !~ '^[+-]?[0-9]{1,10}$'
       OR btrim(value)::bigint NOT BETWEEN -2147483648 AND 2147483647 THEN
        RAISE EXCEPTION '%: the % ''%'' is not a whole number.', procedure_name, what, value;
    END IF;
    RETURN btrim(value)::integer;
END $$;

-- spUpdateshopDamageClearing(clearingId, shopId, mode): "F" takes each detail row's write-off
-- of that clearing and shop off the shop's bad stock of the item and shipment, "R" puts it
-- back; each movement is recorded in ShopStockLedger (transtype 'DMGCLR' / 'DMGREV', refid =
-- the clearing id, dated with the clearing's date). A movement that would leave the bad stock
-- below zero, or a write-off without a stock row, is refused and nothing of the call stays.
-- Each stock row is changed by one UPDATE that computes from the row as it is when locked:
-- concurrent tills wait for each other and never take the stock below zero. Rows are locked in
-- item and shipment order, so two clearings never wait for each other in a circle.
CREATE FUNCTION spUpdateshopDamageClearing(p_clearingid text, p_shopid text, p_mode text) RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE
    procedure_name CONSTANT text := 'spUpdateshopDamageClearing';
    clearing integer := dmg_whole_number(procedure_name, 'clearing id', p_clearingid);
    shop integer := dmg_whole_number(procedure_name, 'shop id', p_shopid);
    mode text := upper(btrim(coalesce(p_mode, '')));
    movement_date timestamp;
    detail record;
    change numeric(18,3);
    after numeric;
BEGIN
    IF mode NOT IN ('F', 'R') THEN
        RAISE EXCEPTION '%: the mode ''%'' is unknown; "F" applies a clearing, "R" reverses it.',
            procedure_name, p_mode;
    END IF;
    SELECT dchclearingdate INTO movement_date FROM LOsShopDamageClearingHeader
        WHERE dchclearingid = clearing AND dchshopid = shop;
    movement_date := coalesce(movement_date, dmg_getdate());
    FOR detail IN
        SELECT dcditemid, dcdShipmentID, dcdwriteoffqty FROM LOsShopDamageClearingDetails
        WHERE dcdclearingid = clearing AND dcdshopid = shop AND abs(dcdwriteoffqty) >= 0.0005
        ORDER BY dcditemid, dcdShipmentID
    LOOP
        change := CASE WHEN mode = 'F' THEN -detail.dcdwriteoffqty ELSE detail.dcdwriteoffqty END;
        UPDATE ShopStock SET badstock = badstock + change
            WHERE shopid = shop AND itemid = detail.dcditemid AND shipmentid = detail.dcdShipmentID
            RETURNING badstock INTO after;
        IF NOT FOUND THEN
            IF change < 0 THEN
                RAISE EXCEPTION '%: clearing % cannot write off % of item %, shipment % in shop %: the bad stock is 0.000 (no stock row).',
                    procedure_name, clearing, -change, detail.dcditemid, detail.dcdShipmentID, shop;
            END IF;
            INSERT INTO ShopStock (shopid, itemid, shipmentid, goodstock, badstock)
                VALUES (shop, detail.dcditemid, detail.dcdShipmentID, 0, change)
                ON CONFLICT (shopid, itemid, shipmentid) DO UPDATE SET badstock = ShopStock.badstock + EXCLUDED.badstock;
        ELSIF after < 0 THEN
            RAISE EXCEPTION '%: clearing % cannot % % of item %, shipment % in shop %: the bad stock is %.',
                procedure_name, clearing, CASE WHEN mode = 'F' THEN 'write off' ELSE 'put back' END, detail.dcdwriteoffqty,
                detail.dcditemid, detail.dcdShipmentID, shop, after - change;
        END IF;
        INSERT INTO ShopStockLedger (shopid, itemid, shipmentid, transdate, transtype, refid, goodqty, badqty)
            VALUES (shop, detail.dcditemid, detail.dcdShipmentID, movement_date,
                    CASE WHEN mode = 'F' THEN 'DMGCLR' ELSE 'DMGREV' END, clearing, 0, change);
    END LOOP;
    RETURN 0;
END $$;

-- spupdateshopstock(dateText "yyyy/mm/dd", shopId, itemId, shipmentId): 1 when the bad stock
-- of the item and shipment, replayed through the ledger from that date on, goes below zero at
-- some point; else 0.
CREATE FUNCTION spupdateshopstock(p_date text, p_shopid text, p_itemid text, p_shipmentid text) RETURNS integer
LANGUAGE plpgsql STABLE AS $$
DECLARE
    procedure_name CONSTANT text := 'spupdateshopstock';
    shop integer := dmg_whole_number(procedure_name, 'shop id', p_shopid);
    item integer := dmg_whole_number(procedure_name, 'item id', p_itemid);
    shipment integer := dmg_whole_number(procedure_name, 'shipment id', p_shipmentid);
    from_date date;
    balance numeric;
    later numeric;
    movement numeric;
BEGIN
    BEGIN
        IF btrim(p_date) !~ '^[0-9]{4}/[0-9]{2}/[0-9]{2}$' THEN
            RAISE EXCEPTION 'malformed';
        END IF;
        from_date := to_date(btrim(p_date), 'YYYY/MM/DD');
        IF to_char(from_date, 'YYYY/MM/DD') <> btrim(p_date) THEN
            RAISE EXCEPTION 'impossible';
        END IF;
    EXCEPTION WHEN OTHERS THEN
        RAISE EXCEPTION '%: the date ''%'' is not a date of the form yyyy/mm/dd.', procedure_name, p_date;
    END;
    SELECT coalesce(max(badstock), 0) INTO balance FROM ShopStock
        WHERE shopid = shop AND itemid = item AND shipmentid = shipment;
    SELECT coalesce(sum(badqty), 0) INTO later FROM ShopStockLedger
        WHERE shopid = shop AND itemid = item AND shipmentid = shipment AND transdate >= from_date;
    balance := balance - later;
    IF balance < -0.0005 THEN
        RETURN 1;
    END IF;
    FOR movement IN
        SELECT badqty FROM ShopStockLedger
        WHERE shopid = shop AND itemid = item AND shipmentid = shipment AND transdate >= from_date
        ORDER BY transdate, ledgerid
    LOOP
        balance := balance + movement;
        IF balance < -0.0005 THEN
            RETURN 1;
        END IF;
    END LOOP;
    RETURN 0;
END $$;
