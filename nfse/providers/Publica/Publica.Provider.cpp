#include "Publica.Provider.hpp"

#include <optional>

#include "VexaNFSeX.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXDocumentoRecebido.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

using abrasf::Componente;
using abrasf::Elemento;
using abrasf::LerResposta;
using abrasf::Valor;

// The NFS-e numbers of the service's messages have 15 digits.
constexpr size_t DigitosNumeroNFSe = 15;
// The municipality's Params key that sends the range query unsigned.
constexpr const char* kConsultaFaixaSemAssinatura = "ConsultaFaixaSemAssinatura";

TFamiliaABRASFv1 MontarFamiliaPublica() {
  TFamiliaABRASFv1 f;
  f.Operacoes = OperacoesPadraoABRASFv1("ns2:", std::nullopt, neOperacao, "return");
  // The query by RPS answers in the general query's element; the NFS-e query is the
  // service's range query.
  for (TOperacaoFamilia& o : f.Operacoes) {
    if (o.Metodo == tmConsultarNFSePorRps) o.Respostas.back() = "ConsultarNfseResposta";
    if (o.Metodo == tmConsultarNFSe) {
      o.Elementos = {"ns2:ConsultarNfseFaixa"};
      o.Respostas.back() = "ConsultarNfseFaixaResposta";
    }
  }
  f.Corpo = {ftCDATA, "", "XML", crNenhuma};
  f.Namespaces = {{"ns2", TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoNameSpace)}};
  f.Limpeza = {{lpCorpoSoap},
               {lpRemoverCaracteresDesnecessarios},
               {lpParseText},
               {lpRemoverDeclaracaoXML},
               {lpRemoverIdentacao},
               {lpRemoverPrefixosDesnecessarios}};
  f.GerarNfse = rgListaNfse;

  TConfigFamiliaABRASF& c = f.Config;
  c.NameSpace = TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoXMLNameSpace);
  c.UseCertificateHTTP = false;
  c.Assinar = {&TConfigAssinar::LoteRps,       &TConfigAssinar::ConsultarSituacao, &TConfigAssinar::ConsultarLote,
               &TConfigAssinar::ConsultarNFSeRps, &TConfigAssinar::ConsultarNFSe, &TConfigAssinar::CancelarNFSe,
               &TConfigAssinar::LoteGerarNFSe};

  f.Escritor.Ocorrencias = {{&TNFSeW_ABRASFv1::NrOcorrCodigoCnae, -1},
                            {&TNFSeW_ABRASFv1::NrOcorrCodTribMun, -1},
                            {&TNFSeW_ABRASFv1::NrOcorrInformacoesComplemetares, 0},
                            {&TNFSeW_ABRASFv1::NrOcorrRegimeEspecialTributacao, -1}};
  return f;
}

// ANumero as the service's NFS-e number: its digits, zero-filled to 15 (leading zeros
// count for nothing, a longer number stays as it is); nothing when it is not a number.
std::optional<std::string> NumeroNFSe(std::string_view ANumero) {
  const std::string t = Trim(ANumero);
  if (t.empty() || OnlyNumber(t) != t) return std::nullopt;
  const size_t primeiro = t.find_first_not_of('0');
  const std::string digitos = primeiro == std::string::npos ? std::string("0") : t.substr(primeiro);
  return digitos.size() >= DigitosNumeroNFSe ? digitos
                                             : std::string(DigitosNumeroNFSe - digitos.size(), '0') + digitos;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderPublica> RegPublica(proPublica);

}  // namespace

std::string TVexaNFSeXWebservicePublica::Cancelar(const std::string& ACabecalho, const std::string& AMSG) {
  return Chamar(tmCancelarNFSe, "Cancelar", ACabecalho, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + AMSG);
}

const TFamiliaABRASFv1& TVexaNFSeProviderPublica::Familia() const {
  static const TFamiliaABRASFv1 f = MontarFamiliaPublica();
  return f;
}

void TVexaNFSeProviderPublica::Configuracao() {
  TVexaNFSeProviderFamiliaV1::Configuracao();
  TConfigGeral& g = ConfigGeral();
  g.Identificador = "id";
  g.CancPreencherMotivo = true;
  TConfigMsgDados& md = ConfigMsgDados();
  md.ConsultarNFSe().DocElemento = "ConsultarNfseFaixaEnvio";
  md.GerarNFSe().InfElemento = "InfRps";
  md.GerarNFSe().DocElemento = "Rps";
  // The NFS-e query asked as a range or a period is the same ConsultarNfseFaixaEnvio,
  // signed as the schema requires; Params "ConsultaFaixaSemAssinatura" sends it unsigned,
  // as the service took it before its schema required the signature.
  md.ConsultarNFSePorFaixa().DocElemento = "ConsultarNfseFaixaEnvio";
  md.ConsultarNFSePorFaixa().InfElemento.clear();
  ConfigAssinar().ConsultarNFSePorFaixa = !g.Params().TemParametro(kConsultaFaixaSemAssinatura);
  // The schema places each query's signature right after its Prestador.
  for (TDocElement* d : {&md.ConsultarSituacao(), &md.ConsultarLote(), &md.ConsultarNFSeRps(), &md.ConsultarNFSe(),
                         &md.ConsultarNFSePorFaixa()})
    d->AssinaturaApos = "Prestador";
  ConfigWebServices().AtribVerLote = "versao";
}

std::string TVexaNFSeProviderPublica::DefinirIDCancelamento(std::string_view, std::string_view,
                                                           std::string_view NumNfse) {
  const std::string& ident = ConfigGeral().Identificador;
  if (ident.empty()) return {};
  return " " + ident + "=\"CANC" + std::string(NumNfse) + "\"";
}

std::string TVexaNFSeProviderPublica::NaturezaOperacaoDescricao(TnfseNaturezaOperacao t) {
  if (t == no511) return "511 - ISS devido para outro município (Simples Nacional)";
  return TVexaNFSeProviderFamiliaV1::NaturezaOperacaoDescricao(t);
}

void TVexaNFSeProviderPublica::PrepararConsultaNFSe(TNFSeConsultaNFSeResponse& Response) {
  TInfConsultaNFSe& inf = Response.InfConsultaNFSe();
  switch (inf.tpConsulta) {
    case tcServicoPrestado:
    case tcServicoTomado:
    case tcPorCodigoVerificacao:
    case tcPorChave: AdicionarErro(Response, Cod001, Desc001); return;
    default: break;
  }
  // The range's ends as the service numbers them (an empty or other text: number 0).
  inf.NumeroIniNFSe = NumeroNFSe(inf.NumeroIniNFSe).value_or(std::string(DigitosNumeroNFSe, '0'));
  inf.NumeroFinNFSe = NumeroNFSe(inf.NumeroFinNFSe).value_or(std::string(DigitosNumeroNFSe, '0'));
  Response.Metodo = tmConsultarNFSe;

  const TEmitenteConfNFSe& e = Componente(FAOwner).Configuracoes().Geral().Emitente();
  const std::string& xmlns = ConfigMsgDados().ConsultarNFSe().xmlns;
  const std::string faixa = Elemento("", "NumeroNfseInicial", inf.NumeroIniNFSe) +
                            Elemento("", "NumeroNfseFinal", inf.NumeroFinNFSe);
  Response.ArquivoEnvio = Elemento(
      "", "ConsultarNfseFaixaEnvio",
      Elemento("", "Prestador", Elemento("", "Cnpj", OnlyNumber(e.CNPJ)) + GetInscMunic(Valor(e.InscMun))) +
          Elemento("", "Faixa", faixa),
      xmlns.empty() ? std::string() : " xmlns=\"" + Valor(xmlns) + "\"");
}

void TVexaNFSeProviderPublica::PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  TInfCancelamento& inf = Response.InfCancelamento();
  // Cancelling NFS-e 0 is never what was asked: a number that is not one is refused.
  const std::optional<std::string> numero = NumeroNFSe(inf.NumeroNFSe);
  if (!numero) {
    AdicionarErro(Response, Cod108, Desc108);
    return;
  }
  inf.NumeroNFSe = *numero;
  TVexaNFSeProviderFamiliaV1::PrepararCancelaNFSe(Response);
}

void TVexaNFSeProviderPublica::TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  TNotasFiscais& notas = Componente(FAOwner).NotasFiscais();
  notas.Clear();
  LerResposta(Response, [&](TVexaXmlNode* Root) {
    ProcessarMensagemErros(Root, Response);
    TVexaXmlNode* No = Filho(Filho(Root, "ListaNfse"), "CompNfse");
    if (No == nullptr) No = Filho(Root, "ComplNfse");
    if (No == nullptr) {
      AdicionarErro(Response, Cod203, Desc203);
      return;
    }
    TVexaXmlNode* Comp = Filho(No, "tcCompNfse");
    if (Comp == nullptr) Comp = No;
    if (TVexaXmlNode* Confirmacao = Filho(Filho(Comp, "NfseCancelamento"), "Confirmacao")) {
      Response.Data = LerData(Confirmacao, "DataHora", FpFormatoDataHora);
      if (Response.Data == 0) Response.Data = LerData(Confirmacao, "DataHoraCancelamento", FpFormatoDataHora);
      Response.DescSituacao = "Nota Cancelada";
    }
    TVexaXmlNode* InfNfse = Filho(Filho(Comp, "Nfse"), "InfNfse");
    if (InfNfse == nullptr) return;
    Response.idNota = ObterConteudoTag(InfNfse->Attributes().Items(ConfigGeral().Identificador));
    Response.NumeroNota = LerStr(InfNfse, "Numero");
    Response.Link = LerLink(InfNfse, "LinkVisualizacaoNfse");
    Response.CodigoVerificacao = LerStr(InfNfse, "CodigoVerificacao");
    static_cast<TNFSeWebserviceResponse&>(Response).CodigoVerificacao = Response.CodigoVerificacao;
    Response.Data = LerData(InfNfse, "DataEmissao", FpFormatoDataEmissao);
    // The list was emptied for this answer: its NFS-e is an invoice of its own.
    SalvarXmlNfse(CarregarXmlNfse(nullptr, DocumentoRecebido(*No)));
  });
}

}  // namespace vexa
