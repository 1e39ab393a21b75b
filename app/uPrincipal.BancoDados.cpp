// Database connection, application parameters and the issuing branch.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>

#include "QuorvaneSql.hpp"
#include "QuorvaneTextoBanco.hpp"
#include "VexaUtil.Strings.hpp"
#include "uConfigComponente.hpp"
#include "uPrincipal.hpp"

namespace quorvane {

using namespace vexa::platform;

namespace {

constexpr std::array<const char*, 14> kProvedores = {"BAUHAUS", "BETHA",   "ISSDSF",          "COPLAN", "IPM",
                                                     "ISS.NET", "AssessorPublico", "WEBISS", "FIORILLI",
                                                     "AGILI",   "PUBLICA", "RLZ",             "ISSRio", "SAATRI"};

bool Relative(const std::string& p) { return p.empty() || p.front() != '/'; }

// "MSDASQL" or a version of it ("MSDASQL.1").
bool ProvedorOdbc(const std::string& AProvedor) {
  const std::string p = vexa::AnsiUpperCase(AProvedor);
  return p == "MSDASQL" || p.rfind("MSDASQL.", 0) == 0;
}

}  // namespace

const char* const kMsgProvedorNaoAceito =
    "Emissor desenvolvido apenas para provedores [BAUHAUS, BETHA, ISSDSF, COPLAN, IPM, ISS.NET, AssessorPublico, "
    "WEBISS, FIORILLI, AGILI, PUBLICA, RLZ, ISSRio, SAATRI]";
const char* const kMsgCidadeEstado = "Não foi informado a cidade e/ou estado no cadastro do estabelecimento";
const char* const kMsgErroConexao =
    "Ocorreu um erro ao tentar encontrar o Servidor de banco de dados.\r"
    "Por favor, tente NOVAMENTE e verifique o aquivo de configuração.\r"
    "Caso o problema persista, entre em contato com o departamento de Suporte.\r"
    "\r"
    "Mensagem Original: \r";

std::string MsgProvedorNaoAceito(const std::string& ATipoNFSE, bool ACadastrado) {
  return std::string(kMsgProvedorNaoAceito) + ": PARAMETRO.TIPO_NFSE " +
         (ACadastrado ? "contém \"" + ATipoNFSE + "\"" : std::string("não está cadastrado")) + ".";
}

std::string MsgFilialNaoEncontrada(int ACodFilial) {
  return "Filial " + std::to_string(ACodFilial) + " não encontrada no cadastro de filiais (FILIAL): confira o " +
         "código da filial, o primeiro argumento do programa.";
}

std::string MsgFilialSemCidade(int ACodFilial) {
  return "A filial " + std::to_string(ACodFilial) + " não tem cidade com estado no cadastro (LOCALIDADE): " +
         "informe a cidade da filial.";
}

bool ProvedorAceito(const std::string& ATipoNFSE) {
  for (const char* p : kProvedores)
    if (ATipoNFSE == p) return true;
  return false;
}

TVexaSqlServerLogin MontarLoginSqlServer(const TDataLink& ALink, const TQuorvaneConfig& AConfig) {
  TVexaSqlServerLogin l;
  l.Driver = AConfig.DriverODBC;
  l.Catalog = ALink.Value("Initial Catalog");
  const std::string ds = ALink.Value("Data Source");
  const bool hospedado = (!AConfig.HostServidorHospedado.empty() && ds == AConfig.HostServidorHospedado) ||
                         (!AConfig.IPServidorHospedado.empty() && ds == AConfig.IPServidorHospedado);
  if (hospedado) {
    l.DataSource = AConfig.IPServidorHospedado.empty() ? AConfig.HostServidorHospedado : AConfig.IPServidorHospedado;
    l.User = AConfig.UsuarioServidorHospedado;
    l.Password = AConfig.SenhaServidorHospedado;
  } else {
    l.DataSource = ds;
    l.User = AConfig.UsuarioBanco;
    l.Password = ALink.Value("Password");
  }
  return l;
}

std::string ConexaoOdbcNaPasta(const std::string& AConexao, const std::string& APasta, std::string* AArquivo) {
  if (AArquivo) AArquivo->clear();
  // The entries as the SQLite driver reads them: "name=value" separated by ';'.
  struct TEntrada {
    size_t Inicio, Fim;  // of the value
  };
  bool sqlite = false, semCriar = false;
  std::optional<TEntrada> banco;
  size_t i = 0;
  while (i < AConexao.size()) {
    const size_t fim = std::min(AConexao.find(';', i), AConexao.size());
    const size_t igual = AConexao.find('=', i);
    if (igual != std::string::npos && igual < fim) {
      const std::string nome = vexa::Trim(AConexao.substr(i, igual - i));
      const std::string valor = AConexao.substr(igual + 1, fim - igual - 1);
      if (vexa::SameText(nome, "Driver") && vexa::AnsiUpperCase(valor).find("SQLITE") != std::string::npos) sqlite = true;
      if (vexa::SameText(nome, "Database")) banco = TEntrada{igual + 1, fim};
      if (vexa::SameText(nome, "NoCreat")) semCriar = true;
    }
    i = fim + 1;
  }
  if (!sqlite || !banco) return AConexao;
  std::string arquivo = vexa::Trim(AConexao.substr(banco->Inicio, banco->Fim - banco->Inicio));
  if (arquivo.empty()) throw EVexaDbError("A conexão ODBC não informa o arquivo do banco de dados (Database)");
  if (Relative(arquivo)) arquivo = APasta + arquivo;
  // The driver would create an empty database in its place: a file that is not there
  // is a wrong name, never a database to start.
  if (!std::filesystem::is_regular_file(arquivo))
    throw EVexaDbError("O banco de dados " + arquivo + " não existe (Database da conexão ODBC)");
  if (AArquivo) *AArquivo = arquivo;
  std::string r = AConexao.substr(0, banco->Inicio) + arquivo + AConexao.substr(banco->Fim);
  if (!semCriar) r += std::string(r.empty() || r.back() == ';' ? "" : ";") + "NoCreat=1";
  return r;
}

namespace {

// An SQLite database is known by its file's real path, however the data-link file
// reaches it (a relative name, a link).
std::string CaminhoReal(const std::string& AArquivo) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::weakly_canonical(AArquivo, ec);
  return ec ? AArquivo : p.string();
}

// The user's own folder for state kept between runs, shared by every program folder.
std::string PastaEstadoDoUsuario() {
  if (const char* x = std::getenv("XDG_STATE_HOME"); x && *x == '/') return std::string(x) + "/quorvane/Travas";
  if (const char* h = std::getenv("HOME"); h && *h == '/') return std::string(h) + "/.local/state/quorvane/Travas";
  return std::string();
}

}  // namespace

bool TfrmPrincipal::pConectBD() {
  DataBase.reset();
  FIdentidadeBanco.clear();
  FPastaTravas.clear();
  FArquivoBanco.clear();
  // An SQLite file's locks are beside it, for whoever may write it.
  auto sqlite = [this](const std::string& AArquivo) {
    const std::string real = CaminhoReal(AArquivo);
    FIdentidadeBanco = "sqlite:" + real;
    FPastaTravas = real + ".travas";
    FArquivoBanco = real;
  };
  // The settings file's own faults (its access, an encoding or offset that is none) are
  // said as they are: no database server was looked for yet.
  TQuorvaneConfig config;
  try {
    // A CA file that is not there is named here, with the file's other faults, before
    // anything goes out.
    config = TQuorvaneConfig::Carregar(FPastaPrograma + kArquivoConfig, true);
  } catch (const std::exception& e) {
    FalhaNaPartida(e.what());
    return false;
  }
  try {
    const TDataLink link = TDataLink::FromFile(FPastaPrograma + kArquivoDataLink);
    const std::string provedor = vexa::Trim(link.Value("Provider"));
    if (ProvedorOdbc(provedor)) {
      // The OLE DB provider for ODBC: the ODBC connection string is in Extended Properties.
      const std::string odbc = link.Value("Extended Properties");
      if (vexa::Trim(odbc).empty())
        throw EVexaDbError("O arquivo de conexão não informa a conexão ODBC (Extended Properties)");
      std::string arquivo;
      DataBase = OpenOdbcDatabase(ConexaoOdbcNaPasta(odbc, FPastaPrograma, &arquivo));
      if (!arquivo.empty()) {
        sqlite(arquivo);
      } else {
        FIdentidadeBanco = "odbc:" + vexa::Trim(odbc);
        FPastaTravas = PastaEstadoDoUsuario();
      }
    } else if (vexa::SameText(provedor, "SQLite")) {
      // The embedded database: Data Source names the file, relative to the program's folder.
      std::string arquivo = link.Value("Data Source");
      if (arquivo.empty()) throw EVexaDbError("O arquivo de conexão não informa o banco de dados (Data Source)");
      if (Relative(arquivo)) arquivo = FPastaPrograma + arquivo;
      DataBase = OpenSQLiteDatabase(arquivo);
      sqlite(arquivo);
    } else {
      const TVexaSqlServerLogin login = MontarLoginSqlServer(link, config);
      DataBase = AbrirSqlServer(login);
      FIdentidadeBanco =
          "sqlserver:" + vexa::AnsiLowerCase(vexa::Trim(login.DataSource)) + "/" + vexa::AnsiLowerCase(login.Catalog);
    }
    // Every text read comes in the database's own encoding.
    DataBase = ComCodificacao(std::move(DataBase), config.CodificacaoBanco, [this] { return ContextoDaNota(); });
    return true;
  } catch (const std::exception& e) {
    DataBase.reset();
    FalhaNaPartida(std::string(kMsgErroConexao) + e.what());
    return false;
  }
}

std::string TfrmPrincipal::ContextoDaNota() const {
  return "nota " + std::to_string(vNotaServico) + ", filial " + std::to_string(vCodFilial) +
         (vCodProfissional >= 1 ? ", profissional " + std::to_string(vCodProfissional) : std::string());
}

void TfrmPrincipal::AbrirQryAux(const TVexaDbParams& AParams) {
  QryAux = TVexaDbResult();
  if (!DataBase) throw EVexaDbError("Banco de dados não conectado");
  QryAux = DataBase->Query(Sql, AParams);
}

bool TfrmPrincipal::LerParametro(const char* AChave, const char* ANulo, std::string& ACampo) {
  Sql = ComandoSql(TComandoSql::LerParametro, DataBase ? DataBase->Dialect() : TVexaDbDialect::TSql);
  AbrirQryAux({TVexaDbValue::Text(ANulo), TVexaDbValue::Text(AChave)});
  if (QryAux.Empty()) return false;
  ACampo = QryAux.Rows[0][0].AsString();
  return true;
}

bool TfrmPrincipal::ConfigurarComponente() {
  vTipoNFSE.clear();
  vSALAO_PARCEIRO_NAO_DEDUZIR = "N";
  vTIPO_EMISSAO_NFSE = "T";

  const bool tipoCadastrado = LerParametro("TIPO_NFSE", "ISS.NET", vTipoNFSE);
  LerParametro("SALAO_PARCEIRO_NAO_DEDUZIR", "N", vSALAO_PARCEIRO_NAO_DEDUZIR);
  LerParametro("TIPO_EMISSAO_NFSE", "N", vTIPO_EMISSAO_NFSE);
  LerParametro("VALIDAR_CPF_COMANDA_NFSE", "S", vVALIDAR_CPF_COMANDA_NFSE);

  if (!ProvedorAceito(vTipoNFSE)) {
    // The end takes effect when the start-up returns, before the timer can fire.
    FalhaNaPartida(MsgProvedorNaoAceito(vTipoNFSE, tipoCadastrado));
    FJanela.Terminate();
  }

  const TVexaDbDialect dialeto = DataBase ? DataBase->Dialect() : TVexaDbDialect::TSql;
  Sql = ComandoSql(TComandoSql::LerFilial, dialeto);
  AbrirQryAux({TVexaDbValue::Integer(vCodFilial)});
  if (QryAux.Empty() && ProvedorAceito(vTipoNFSE)) {
    // Without its branch nothing of the run can be right: the note query would find
    // nothing and the component no municipality.
    Sql = ComandoSql(TComandoSql::FilialCadastrada, dialeto);
    const bool cadastrada = !DataBase->Query(Sql, {TVexaDbValue::Integer(vCodFilial)}).Empty();
    Sql = ComandoSql(TComandoSql::LerFilial, dialeto);
    FalhaNaPartida(cadastrada ? MsgFilialSemCidade(vCodFilial) : MsgFilialNaoEncontrada(vCodFilial));
    return false;
  }
  std::string ambienteLido = "NULL";  // as the column holds it
  if (!QryAux.Empty()) {
    auto txt = [&](const char* c) { return TextoDaColuna(QryAux, 0, c); };
    vRegime = txt("CODIGO_REGIME_TRIBUTARIO");
    vRazaoSocial = txt("NOME");
    vCertificadoNFSE = txt("CERTIFICADO_NFSE");
    const TVexaDbValue& ambiente = QryAux.Field(0, "AMBIENTE_NFSE");
    vAmbienteNFSE = ambiente.AsInt32();
    if (!ambiente.IsNull())
      ambienteLido =
          ambiente.kind() == TVexaDbValue::Kind::Text ? "\"" + ambiente.AsString() + "\"" : ambiente.AsString();
    vCnpjCliente = txt("CNPJ");
    vInscricaoMunicipal = txt("INSC_MUNICIPAL");
    vMunicipioIBGE = QryAux.Field(0, "MUNICIPIO_IBGE").AsInt32();
    vCertificadoSenhaNFSE = txt("NFSE_CERTIFICADO_SENHA");
    vCertificadoNumeroSerie = txt("NFSE_CERTIFICADO_SERIE");
    vPrestadorUF = vexa::AnsiLowerCase(txt("UF"));
    vNFSE_CHAVE_ACESSO = vexa::Trim(txt("NFSE_CHAVE_ACESSO"));
    vNFSE_UNIDADE_GESTORA = txt("NFSE_UNIDADE_GESTORA");
    vNFSE_CODIGO_CNAE = txt("NFSE_CODIGO_CNAE");
    vNFSE_LISTA_SERVICO_NFSE = txt("NFSE_LISTA_SERVICO_NFSE");
    vPrestadorCidade = vexa::AnsiLowerCase(txt("CIDADE"));
    vNFSE_PORTAL_USUARIO = txt("NFSE_PORTAL_USUARIO");
    vNFSE_PORTAL_SENHA = txt("NFSE_PORTAL_SENHA");
  }

  DefinirFusoDoEmissor(TQuorvaneConfig::Carregar(FPastaPrograma + kArquivoConfig));

  if (vTipoNFSE == "BAUHAUS" && Empty(vPrestadorCidade) && Empty(vPrestadorUF)) {
    FalhaNaPartida(kMsgCidadeEstado);
    return false;
  }
  // Only the branch says where its notes go: a test note recorded as the real one, or a
  // real one nobody asked for, is never the answer to a value that says neither.
  if (ProvedorAceito(vTipoNFSE) && !AmbienteDeEmissao(vAmbienteNFSE)) {
    FalhaNaPartida(MsgAmbienteDaFilial(ContextoDaNota(), ambienteLido));
    return false;
  }
  return true;
}

}  // namespace quorvane
