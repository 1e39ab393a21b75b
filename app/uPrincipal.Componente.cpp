// Set-up of the window's NFS-e component for one run.
#include <cctype>

#include "VexaNFSeX.hpp"
#include "VexaNFSeXCatalogo.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXDANFSeClass.hpp"
#include "VexaNFSeXInterface.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.FilesIO.hpp"
#include "VexaUtil.Strings.hpp"
#include "uConfigComponente.hpp"
#include "PadraoNacional.GravarXml.hpp"
#include "uPrincipal.hpp"

namespace quorvane {

namespace {

// Whether the run's provider signs a message or presents the certificate to the server.
bool UsaCertificado(vexa::TVexaNFSeX& nfse) {
  if (!nfse.Provider()) return false;
  if (nfse.Provider()->ConfigGeral().UseCertificateHTTP) return true;
  const vexa::TConfigAssinar& a = nfse.Provider()->ConfigAssinar();
  for (bool vexa::TConfigAssinar::*assina :
       {&vexa::TConfigAssinar::Rps, &vexa::TConfigAssinar::LoteRps, &vexa::TConfigAssinar::RpsGerarNFSe,
        &vexa::TConfigAssinar::LoteGerarNFSe, &vexa::TConfigAssinar::ConsultarSituacao,
        &vexa::TConfigAssinar::ConsultarLote, &vexa::TConfigAssinar::ConsultarNFSeRps,
        &vexa::TConfigAssinar::ConsultarNFSe})
    if (a.*assina) return true;
  return false;
}

// The branch's columns the issuer's identity and credentials come from (Emitente's
// properties as ConfigurarComponenteVexa fills them; WSChaveAutoriz and WSFraseSecr have none).
struct TColunaDoEmitente {
  const char* Propriedade;
  const char* Coluna;
};
constexpr TColunaDoEmitente kColunasDoEmitente[] = {
    {"WSUser", "FILIAL.NFSE_PORTAL_USUARIO"}, {"WSSenha", "FILIAL.NFSE_PORTAL_SENHA"},
    {"WSChaveAcesso", "FILIAL.NFSE_CHAVE_ACESSO"}, {"CNPJ", "FILIAL.CNPJ"},
    {"InscMun", "FILIAL.INSC_MUNICIPAL"}, {"RazSocial", "FILIAL.NOME"},
};

}  // namespace

std::string ComColunaDoEmitente(const std::string& AMensagem) {
  for (const TColunaDoEmitente& c : kColunasDoEmitente) {
    const std::string propriedade = std::string("Emitente.") + c.Propriedade;
    const size_t p = AMensagem.find(propriedade);
    if (p == std::string::npos) continue;
    // The whole name: "Emitente.WSUser" is not "Emitente.WSUserX".
    const size_t fim = p + propriedade.size();
    if (fim < AMensagem.size() && (std::isalnum(static_cast<unsigned char>(AMensagem[fim])) || AMensagem[fim] == '_'))
      continue;
    if (AMensagem.find(c.Coluna) != std::string::npos) return AMensagem;
    std::string r = vexa::TrimRight(AMensagem);
    if (!r.empty() && r.back() != '.') r += '.';
    // A value the branch lacks is filled; one it has, that cannot go as it is, corrected.
    const bool falta = AMensagem.find("não informad") != std::string::npos ||
                       AMensagem.find("seja informad") != std::string::npos;
    return r + (falta ? " Preencha " : " Corrija ") + c.Coluna + " no cadastro da filial.";
  }
  return AMensagem;
}

bool TfrmPrincipal::MunicipioNoPadraoNacional(int64_t AMunicipio) {
  vexa::TVexaNFSeX& nfse = *VexaNFSeX1;
  vexa::TConfiguracoesNFSe& conf = nfse.Configuracoes();
  // An installation's catalogue that cannot be used stops the run here, naming the file:
  // the municipality is never taken from the embedded catalogue in its place.
  nfse.LerCidades();
  try {
    vexa::TMunicipioCatalogo m;
    vexa::ResolverMunicipio(*vexa::CatalogoDaConfiguracao(conf), AMunicipio, conf.Geral().LayoutNFSe, m);
    return m.Provedor == vexa::proPadraoNacional;
  } catch (const std::exception&) {
    // The selection below says what is wrong with the municipality.
    return false;
  }
}

void TfrmPrincipal::ConfigurarComponenteVexa() {
  FRotaNacional = MunicipioNoPadraoNacional(vMunicipioIBGE);
  const TConfigComponenteVexa cfg =
      MontarConfigComponenteVexa(vTipoNFSE, vMunicipioIBGE, vAmbienteNFSE, FPastaPrograma, FRotaNacional);
  // Creation failures are not caught: they reach the cycle's failure handler, naming the
  // folder and the reason.
  for (const auto& pasta : cfg.Pastas) CriarPasta(pasta);

  vexa::TVexaNFSeX& nfse = *VexaNFSeX1;
  vexa::TConfiguracoesNFSe& conf = nfse.Configuracoes();

  // Certificate: the branch's PFX file for the providers that take it, else the
  // certificate of the store found by its serial number.
  auto& cert = conf.Certificados();
  cert.SetArquivoPFX(cfg.UsaArquivoPFX ? vCertificadoNFSE : "");
  cert.SetSenha(vCertificadoSenhaNFSE);
  cert.SetNumeroSerie(vCertificadoNumeroSerie);

  auto& geral = conf.Geral();
  geral.Salvar = true;
  geral.ExibirErroSchema = false;
  geral.RetirarAcentos = true;
  geral.FormaEmissao = vexa::teNormal;
  geral.ConsultaLoteAposEnvio = true;
  geral.ConsultaAposCancelar = true;
  geral.MontarPathSchema = cfg.MontarPathSchema;
  geral.CNPJPrefeitura = vexa::Trim(vNFSE_UNIDADE_GESTORA);
  auto& emitente = geral.Emitente();
  emitente.CNPJ = vCnpjCliente;
  emitente.InscMun = vInscricaoMunicipal;
  emitente.RazSocial = vRazaoSocial;
  // Credentials live in memory only; the provider-dependent ones are filled below.
  emitente.WSUser.clear();
  emitente.WSSenha.clear();
  emitente.WSFraseSecr.clear();
  emitente.WSChaveAcesso = vexa::Trim(vNFSE_CHAVE_ACESSO);
  emitente.WSChaveAutoriz.clear();

  auto& ws = conf.WebServices();
  ws.SetSSLType(vexa::LT_TLSv1_2);
  ws.Ambiente = cfg.Ambiente;
  ws.Visualizar = true;
  ws.Salvar = true;
  // The state abbreviation as stored in the branch row; the component keeps its previous
  // value for anything but one of the 27 abbreviations in capitals.
  if (!QryAux.Empty()) ws.SetUF(QryAux.Field(0, "UF").AsString());
  ws.AjustaAguardaConsultaRet = true;
  ws.AguardarConsultaRet = static_cast<uint32_t>(cfg.AguardarConsultaRet);
  ws.SetTentativas(cfg.Tentativas);
  ws.SetIntervaloTentativas(static_cast<uint32_t>(cfg.IntervaloTentativas));
  ws.SetTimeOut(cfg.TimeOut);
  // Offsets the writers put beside a date follow the issuer's dates (Agora).
  vexa::TTimeZoneConf fuso;
  if (FDeslocamento.empty()) {
    fuso.SetModoDeteccao(vexa::TTimeZoneModoDeteccao::tzQVD);
  } else {
    fuso.SetModoDeteccao(vexa::TTimeZoneModoDeteccao::tzManual);
    fuso.SetTimeZoneStr(FDeslocamento);
  }
  ws.TimeZoneConf().Assign(fuso);
  ws.SetProxyHost("");
  ws.SetProxyPort("");
  ws.SetProxyUser("");
  ws.SetProxyPass("");

  // The "system store" selection: the certificate folder store (or the PFX file),
  // signatures through libxml2 and the HTTP worker over our verified client.
  geral.SetSSLLib(vexa::libWinCrypt);
  geral.SetSSLCryptLib(vexa::cryWinCrypt);
  geral.SetSSLHttpLib(vexa::httpWinHttp);
  geral.SetSSLXmlSignLib(vexa::xsLibXml2);
  nfse.SSL().SSLType = vexa::LT_TLSv1_2;
  // Authorities trusted besides the system's (a relative path is in the program's folder).
  const TQuorvaneConfig config = TQuorvaneConfig::Carregar(FPastaPrograma + kArquivoConfig);
  nfse.SSL().CAFile = config.CaminhoArquivoCA(FPastaPrograma);

  auto& arq = conf.Arquivos();
  arq.NomeLongoNFSe = true;
  arq.Salvar = true;
  arq.SetSepararPorMes(true);
  arq.AdicionarLiteral = true;
  arq.EmissaoPathNFSe = true;
  arq.SepararPorCNPJ = false;
  arq.SetPathSchemas(cfg.PathSchemas);
  arq.PathGer = cfg.PathGer;
  // The general folder without CNPJ, state registration or date, taken once.
  const std::string pathGer = arq.GetPathGer("", "", 0);
  arq.SetPathSalvar(pathGer);
  arq.PathCan = pathGer;
  arq.PathNFSe = cfg.PathNFSe;

  if (vexa::TVexaNFSeXDANFSeClass* danfse = nfse.DANFSE()) {
    danfse->TipoDANFSE = vexa::tpPadrao;
    danfse->Logo.clear();
    danfse->Prefeitura.clear();
    CriarPasta(cfg.PathPDF);
    danfse->SetPathPDF(cfg.PathPDF);
    danfse->Prestador().Logo.clear();
    danfse->SetMargemDireita(5);
    danfse->SetMargemEsquerda(5);
    danfse->SetMargemSuperior(5);
    danfse->SetMargemInferior(5);
  }

  // Before the municipality code: the provider it builds copies this setting.
  if (cfg.AlterarAssinaturas) geral.Assinaturas = cfg.Assinaturas;

  nfse.LerCidades();
  geral.SetCodigoMunicipio(vMunicipioIBGE);
  // What was selected decides the route, whatever was read before; from here on the run
  // speaks of the national service.
  FRotaNacional = geral.Provedor == vexa::proPadraoNacional;
  if (FRotaNacional) FJanela.SetBanner(kBannerInicialNacional);
  // The national service takes the DPS's texts in UTF-8: the installation may keep their
  // accents there. Every other layout goes without them.
  geral.RetirarAcentos = !(FRotaNacional && config.ManterAcentosNacional);
  // A version the national layout does not have is a line of the catalogue left from the
  // municipality's former provider: named, before anything is built.
  if (FRotaNacional && !vexa::TNFSeW_PadraoNacional::VersaoDoLeiaute(geral.Versao))
    throw vexa::EVexaException(
        "O catálogo de municípios diz a versão " + vexa::VersaoNFSeToStr(geral.Versao) + " para o município " +
        std::to_string(vMunicipioIBGE) + ", que está no padrão nacional, e o padrão nacional tem as versões 1.00 e " +
        "1.01: apague a linha Versao= da seção [" + std::to_string(vMunicipioIBGE) + "] (que sobrou do provedor " +
        "anterior) ou escreva Versao=1.01 nela, no VexaNFSeXServicos.ini da instalação, e execute de novo.");
  // The provider name and the family the catalogue selected for the municipality may
  // disagree; each side then does its own part, and the log names the mismatch.
  const std::string divergencia =
      MsgFamiliaDoCatalogo(vTipoNFSE, geral.Provedor, geral.xProvedor(), vexa::VersaoNFSeToStr(geral.Versao),
                           vMunicipioIBGE, geral.xMunicipio(), geral.xUF());
  if (!divergencia.empty()) AdicionarLog(divergencia);

  switch (CredencialDoProvedor(geral.Provedor)) {
    case TCredencialProvedor::ChaveAcesso: emitente.WSChaveAcesso = vNFSE_CHAVE_ACESSO; break;
    case TCredencialProvedor::UsuarioSenha:
      emitente.WSUser = vNFSE_PORTAL_USUARIO;
      emitente.WSSenha = vNFSE_PORTAL_SENHA;
      break;
    case TCredencialProvedor::Nenhuma: break;
  }

  // The installation may send without the schema check (its files not installed).
  if (!config.ValidarSchemas && nfse.Provider()) nfse.Provider()->ConfigSchemas().Validar = false;
  if (cfg.AssinarLoteERps && nfse.Provider()) {
    vexa::TConfigAssinar& assinar = nfse.Provider()->ConfigAssinar();
    assinar.LoteRps = true;
    assinar.Rps = true;
  }
  if (cfg.SubstituirProvedor) {
    // Only the configuration values change; the provider object selected stays.
    geral.ConsultaLoteAposEnvio = true;
    geral.Provedor = cfg.Provedor;
    geral.LayoutNFSe = cfg.LayoutNFSe;
    geral.Versao = cfg.Versao;
  }
}

void TfrmPrincipal::CarregarCertificadoDoProvedor() {
  // Loaded at set-up, so that the first lot does not pay for reading it either.
  vexa::TVexaNFSeX& nfse = *VexaNFSeX1;
  if (UsaCertificado(nfse)) nfse.SSL().CarregarCertificadoSeNecessario();
}

}  // namespace quorvane
