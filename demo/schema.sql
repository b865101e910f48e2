-- The payroll tables that the work-card report reads.
--
-- Written for SQLite (dates as ISO text, 'YYYY-MM-DD') and loadable on
-- PostgreSQL as it is once the "WITHOUT ROWID" lines are dropped: every
-- table that holds a contract's history keeps its rows in key order, company,
-- contract, date first, so a contract's rows lie together on disk.
--
-- Integrity between tables is kept by the payroll application, not by
-- foreign keys: the bulk loads of the demo and of migrations would only pay
-- for checks that cannot fail.
--
-- Workloads and class hours are whole minutes. Money is NUMERIC(18,2).

-- Companies and calculation groups ------------------------------------------

CREATE TABLE Empresa (
  CodigoEmpresa   INTEGER      NOT NULL PRIMARY KEY,
  NomeEmpresa     VARCHAR(100) NOT NULL,
  NomeFantasia    VARCHAR(60),
  CNPJ            VARCHAR(18),
  Endereco        VARCHAR(100),
  Bairro          VARCHAR(60),
  Cidade          VARCHAR(60),
  UF              VARCHAR(2),
  CEP             VARCHAR(9)
);

CREATE TABLE GrupoCalculo (
  CodigoGrupoCalculo INTEGER     NOT NULL PRIMARY KEY,
  DescrGrupoCalculo  VARCHAR(60) NOT NULL
);

-- Companies whose payroll is calculated together.
CREATE TABLE GrupoCalculoEmpresa (
  CodigoGrupoCalculo INTEGER NOT NULL,
  CodigoEmpresa      INTEGER NOT NULL,
  PRIMARY KEY (CodigoGrupoCalculo, CodigoEmpresa)
)
WITHOUT ROWID;

-- Employee contracts ----------------------------------------------------------

-- FormaCalculo: 1 monthly salary, 2 teacher paid per class, 3 teacher paid
-- per class plus a monthly part, 4 hourly.
-- REGISTROINFORMAT: 1 the employee is registered on a registration card
-- (FICHAREG); any other value, in a registration book (LIVROREG, page
-- FOLHALIVROREG).
-- CodigoConselho: the regional professional council the employee is
-- registered with (0 when none), passed along to the history queries.
CREATE TABLE FuncContrato (
  CodigoEmpresa    INTEGER      NOT NULL,
  CodigoFuncContr  INTEGER      NOT NULL,
  NomeFunc         VARCHAR(100) NOT NULL,
  CPF              VARCHAR(14),
  PIS              VARCHAR(14),
  NumeroCTPS       VARCHAR(10),
  SerieCTPS        VARCHAR(6),
  UFCTPS           VARCHAR(2),
  DataNasc         DATE,
  DataAdm          DATE         NOT NULL,
  DataDem          DATE,
  FormaCalculo     INTEGER      NOT NULL,
  REGISTROINFORMAT INTEGER      NOT NULL,
  LIVROREG         VARCHAR(10),
  FOLHALIVROREG    VARCHAR(10),
  FICHAREG         VARCHAR(10),
  CodigoConselho   INTEGER      NOT NULL,
  PRIMARY KEY (CodigoEmpresa, CodigoFuncContr)
)
WITHOUT ROWID;

-- Reasons of salary and position changes.
CREATE TABLE Motivo (
  CodigoMotivo INTEGER     NOT NULL PRIMARY KEY,
  DescrMotivo  VARCHAR(60) NOT NULL
);

-- Salary history. Several entries of one start date are told apart by SEQ;
-- the highest one is in force.
-- TipoSalario: 1 monthly, 2 commission, 3 per class, 4 daily, 5 hourly,
-- 6 piecework.
CREATE TABLE FuncSalario (
  CodigoEmpresa    INTEGER       NOT NULL,
  CodigoFuncContr  INTEGER       NOT NULL,
  DataInicial      DATE          NOT NULL,
  SEQ              INTEGER       NOT NULL,
  ValorSal         NUMERIC(18,2) NOT NULL,
  TipoSalario      INTEGER       NOT NULL,
  PercAumento      NUMERIC(9,4)  NOT NULL,
  CodigoMotivo     INTEGER       NOT NULL,
  CodigoEstrutSal  INTEGER,
  CodigoTabSal     INTEGER,
  DataEfeito       DATE,
  PRIMARY KEY (CodigoEmpresa, CodigoFuncContr, DataInicial, SEQ)
)
WITHOUT ROWID;

-- Teachers -------------------------------------------------------------------

CREATE TABLE ProfTipoAula (
  CodigoEmpresa      INTEGER     NOT NULL,
  CodigoProfTipoAula INTEGER     NOT NULL,
  DescrProfTipoAula  VARCHAR(60) NOT NULL,
  PRIMARY KEY (CodigoEmpresa, CodigoProfTipoAula)
)
WITHOUT ROWID;

-- Weekly class load of a teacher per class type from a start date, in
-- minutes of day-time and night-time classes.
CREATE TABLE FuncContratoProf (
  CodigoEmpresa      INTEGER NOT NULL,
  CodigoFuncContr    INTEGER NOT NULL,
  DataInicial        DATE    NOT NULL,
  CodigoProfTipoAula INTEGER NOT NULL,
  QtdeHoraDiurna     INTEGER NOT NULL,
  QtdeHoraNoturna    INTEGER NOT NULL,
  PRIMARY KEY (CodigoEmpresa, CodigoFuncContr, DataInicial, CodigoProfTipoAula)
)
WITHOUT ROWID;

-- Rate per class type belonging to the salary entry (DataInicial,
-- SEQFUNCSALARIO) of FuncSalario.
CREATE TABLE FuncSalarioProf (
  CodigoEmpresa      INTEGER       NOT NULL,
  CodigoFuncContr    INTEGER       NOT NULL,
  DataInicial        DATE          NOT NULL,
  SEQFUNCSALARIO     INTEGER       NOT NULL,
  CodigoProfTipoAula INTEGER       NOT NULL,
  ValorAula          NUMERIC(18,2) NOT NULL,
  PRIMARY KEY (CodigoEmpresa, CodigoFuncContr, DataInicial, SEQFUNCSALARIO, CodigoProfTipoAula)
)
WITHOUT ROWID;

-- Leaves ----------------------------------------------------------------------

CREATE TABLE Situacao (
  CodigoSit INTEGER     NOT NULL PRIMARY KEY,
  DescrSit  VARCHAR(60) NOT NULL
);

-- DataTermino is empty while the employee is still away.
CREATE TABLE Afastamento (
  CodigoEmpresa   INTEGER NOT NULL,
  CodigoFuncContr INTEGER NOT NULL,
  DataAfast       DATE    NOT NULL,
  CodigoSit       INTEGER NOT NULL,
  DataTermino     DATE,
  PRIMARY KEY (CodigoEmpresa, CodigoFuncContr, DataAfast)
)
WITHOUT ROWID;

-- Vacations -------------------------------------------------------------------

-- Acquisition periods. SitPeriodo:
--   1 em aquisição: the twelve months are still running;
--   2 quitado: the vacation owed has been taken in full;
--   3 vencido: complete and still owed, in whole or in part;
--   4 perdido: the right was lost through absences (CLT art. 133);
--   5 indenizado: paid out in the termination.
CREATE TABLE PeriodoAquisitivo (
  CodigoEmpresa   INTEGER NOT NULL,
  CodigoFuncContr INTEGER NOT NULL,
  DataInicial     DATE    NOT NULL,
  DataFinal       DATE    NOT NULL,
  DiasDireito     INTEGER NOT NULL,
  SitPeriodo      INTEGER NOT NULL,
  PRIMARY KEY (CodigoEmpresa, CodigoFuncContr, DataInicial)
)
WITHOUT ROWID;

-- Vacation taken within an acquisition period (DataInicial of
-- PeriodoAquisitivo); a period may be split into up to three takings.
-- TipoFerias: 1 individual, 2 collective.
CREATE TABLE Ferias (
  CodigoEmpresa     INTEGER NOT NULL,
  CodigoFuncContr   INTEGER NOT NULL,
  DataInicial       DATE    NOT NULL,
  DataInicialFerias DATE    NOT NULL,
  DataFinalFerias   DATE    NOT NULL,
  DiasFerias        INTEGER NOT NULL,
  DiasAbono         INTEGER NOT NULL,
  TipoFerias        INTEGER NOT NULL,
  PRIMARY KEY (CodigoEmpresa, CodigoFuncContr, DataInicial, DataInicialFerias)
)
WITHOUT ROWID;

-- Union contributions -----------------------------------------------------------

CREATE TABLE Sindicato (
  CodigoSind INTEGER      NOT NULL PRIMARY KEY,
  NomeSind   VARCHAR(100) NOT NULL,
  CNPJ       VARCHAR(18)
);

-- Calculation periods of a company; Compet is the first day of the
-- competence month.
-- TipoPeriodo: 1 monthly payroll, 2 advance, 3 thirteenth salary.
CREATE TABLE PeriodoCalculo (
  CodigoEmpresa    INTEGER NOT NULL,
  CodigoPerCalculo INTEGER NOT NULL,
  Compet           DATE    NOT NULL,
  TipoPeriodo      INTEGER NOT NULL,
  DataPagamento    DATE,
  PRIMARY KEY (CodigoEmpresa, CodigoPerCalculo)
)
WITHOUT ROWID;

-- Union contributions withheld in a calculation period.
-- TipoGRCS, the union guide: 1 contribuição sindical, 2 contribuição
-- assistencial, 3 contribuição confederativa, 4 mensalidade associativa,
-- 5 contribuição negocial.
CREATE TABLE GRCS (
  CodigoEmpresa    INTEGER       NOT NULL,
  CodigoFuncContr  INTEGER       NOT NULL,
  CodigoPerCalculo INTEGER       NOT NULL,
  CodigoSind       INTEGER       NOT NULL,
  TipoGRCS         INTEGER       NOT NULL,
  ValorContrib     NUMERIC(18,2) NOT NULL,
  PRIMARY KEY (CodigoEmpresa, CodigoFuncContr, CodigoPerCalculo, CodigoSind, TipoGRCS)
)
WITHOUT ROWID;

-- Positions, schedules, workplaces ------------------------------------------------

CREATE TABLE Cargo (
  CodigoEmpresa INTEGER     NOT NULL,
  CodigoCargo   INTEGER     NOT NULL,
  DescrCargo    VARCHAR(80) NOT NULL,
  CBO           VARCHAR(7),
  PRIMARY KEY (CodigoEmpresa, CodigoCargo)
)
WITHOUT ROWID;

CREATE TABLE FuncCargo (
  CodigoEmpresa   INTEGER NOT NULL,
  CodigoFuncContr INTEGER NOT NULL,
  DataInicial     DATE    NOT NULL,
  CodigoCargo     INTEGER NOT NULL,
  CodigoMotivo    INTEGER NOT NULL,
  PRIMARY KEY (CodigoEmpresa, CodigoFuncContr, DataInicial)
)
WITHOUT ROWID;

-- Work schedules with their monthly and daily workloads in minutes.
CREATE TABLE Escala (
  CodigoEmpresa   INTEGER     NOT NULL,
  CodigoEscala    INTEGER     NOT NULL,
  DescrEscala     VARCHAR(80) NOT NULL,
  CargaHorMensal  INTEGER     NOT NULL,
  CargaHorSemanal INTEGER     NOT NULL,
  CargaHorDiaria  INTEGER     NOT NULL,
  PRIMARY KEY (CodigoEmpresa, CodigoEscala)
)
WITHOUT ROWID;

CREATE TABLE FuncEscala (
  CodigoEmpresa   INTEGER NOT NULL,
  CodigoFuncContr INTEGER NOT NULL,
  DataInicial     DATE    NOT NULL,
  CodigoEscala    INTEGER NOT NULL,
  PRIMARY KEY (CodigoEmpresa, CodigoFuncContr, DataInicial)
)
WITHOUT ROWID;

-- Establishments (head office and branches) of a company.
CREATE TABLE Estabelecimento (
  CodigoEmpresa INTEGER      NOT NULL,
  CodigoEstab   INTEGER      NOT NULL,
  NomeFantasia  VARCHAR(60),
  InscrFederal  VARCHAR(18),
  Cidade        VARCHAR(60),
  UF            VARCHAR(2),
  PRIMARY KEY (CodigoEmpresa, CodigoEstab)
)
WITHOUT ROWID;

-- Organisational units, coded by their place in the tree ("01.02.003").
CREATE TABLE Organograma (
  CodigoEmpresa INTEGER     NOT NULL,
  ClassifOrgan  VARCHAR(20) NOT NULL,
  DescrOrgan    VARCHAR(80),
  PRIMARY KEY (CodigoEmpresa, ClassifOrgan)
)
WITHOUT ROWID;

CREATE TABLE FuncLocal (
  CodigoEmpresa   INTEGER     NOT NULL,
  CodigoFuncContr INTEGER     NOT NULL,
  DataTransf      DATE        NOT NULL,
  CodigoEstab     INTEGER     NOT NULL,
  ClassifOrgan    VARCHAR(20),
  PRIMARY KEY (CodigoEmpresa, CodigoFuncContr, DataTransf)
)
WITHOUT ROWID;

-- Stability and annotations -------------------------------------------------------

CREATE TABLE Estabilidade (
  CodigoEstabil INTEGER     NOT NULL PRIMARY KEY,
  DescrEstabil  VARCHAR(80) NOT NULL
);

-- DataFinal is empty for a stability without a known end (a work accident
-- leave still open, a union mandate not yet ended).
CREATE TABLE FuncEstabil (
  CodigoEmpresa   INTEGER NOT NULL,
  CodigoFuncContr INTEGER NOT NULL,
  DataInicial     DATE    NOT NULL,
  CodigoEstabil   INTEGER NOT NULL,
  DataFinal       DATE,
  PRIMARY KEY (CodigoEmpresa, CodigoFuncContr, DataInicial, CodigoEstabil)
)
WITHOUT ROWID;

CREATE TABLE Anotacao (
  CodigoAnot INTEGER     NOT NULL PRIMARY KEY,
  DescrAnot  VARCHAR(80) NOT NULL
);

-- A free annotation of the work card: its kind and, usually, a text of its
-- own.
CREATE TABLE FuncAnotacao (
  CodigoEmpresa   INTEGER      NOT NULL,
  CodigoFuncContr INTEGER      NOT NULL,
  DataAnot        DATE         NOT NULL,
  CodigoAnot      INTEGER      NOT NULL,
  TextoAnot       VARCHAR(500),
  PRIMARY KEY (CodigoEmpresa, CodigoFuncContr, DataAnot, CodigoAnot)
)
WITHOUT ROWID;

-- Termination -----------------------------------------------------------------

-- TipoAfastCaged: the movement code of the termination in CAGED
-- (31 dismissal without cause, 32 dismissal for cause, 40 resignation,
-- 43 fixed-term contract ended early by the employer, 45 fixed-term contract
-- ended, 50 retirement, 60 death, 90 agreement of CLT art. 484-A).
CREATE TABLE CausaRescisao (
  CodigoCausa    INTEGER     NOT NULL PRIMARY KEY,
  DescrCausa     VARCHAR(80) NOT NULL,
  TipoAfastCaged INTEGER     NOT NULL
);

-- TipoRescisao: 1 the termination, 2 a complementary termination paid later
-- (agreements, late differences).
-- AvisoPrevio: 0 none, 1 worked, 2 indemnified, 3 absence / waived by the
-- employer, 4 partly worked.
-- InicioContagem: 1 when the notice is counted from its own date, 0 from the
-- day after.
CREATE TABLE Rescisao (
  CodigoEmpresa   INTEGER NOT NULL,
  CodigoFuncContr INTEGER NOT NULL,
  DataResc        DATE    NOT NULL,
  TipoRescisao    INTEGER NOT NULL,
  DataPgtoResc    DATE,
  CodigoCausa     INTEGER NOT NULL,
  AvisoPrevio     INTEGER NOT NULL,
  DataAvPrevio    DATE,
  DiasAvisoTrab   INTEGER NOT NULL,
  DiasAvInden     INTEGER NOT NULL,
  DiasAvReav      INTEGER NOT NULL,
  InicioContagem  INTEGER NOT NULL,
  PRIMARY KEY (CodigoEmpresa, CodigoFuncContr, DataResc, TipoRescisao)
)
WITHOUT ROWID;

-- Union contributions withheld in a termination. The termination form
-- numbers the assistance and confederative guides the other way round from
-- GRCS: here 2 is the confederative and 3 the assistance contribution.
CREATE TABLE RescisaoGRCS (
  CodigoEmpresa   INTEGER       NOT NULL,
  CodigoFuncContr INTEGER       NOT NULL,
  DataResc        DATE          NOT NULL,
  TipoRescisao    INTEGER       NOT NULL,
  CodigoSind      INTEGER       NOT NULL,
  TipoGRCS        INTEGER       NOT NULL,
  ValorContrib    NUMERIC(18,2) NOT NULL,
  PRIMARY KEY (CodigoEmpresa, CodigoFuncContr, DataResc, TipoRescisao, CodigoSind, TipoGRCS)
)
WITHOUT ROWID;
