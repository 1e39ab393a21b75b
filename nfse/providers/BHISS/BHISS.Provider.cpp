/*
 * Adapts the shared ABRASF version 1 provider to a service that queries NFS-e by range and takes a
 * whole lot in its unitary send. MontarFamiliaBHISS describes operations, envelope, answer
 * cleaning and signing as data, which Familia builds once; Configuracao adjusts limits and message
 * names over the base's. GerarMsgDadosEmitir and PrepararConsultaNFSe then fill
 * Response.ArquivoEnvio, the former only for the unitary mode.
 */
#include "BHISS.Provider.hpp"

#include "VexaNFSeX.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

using abrasf::Componente;
using abrasf::Elemento;
using abrasf::Valor;

TFamiliaABRASFv1 MontarFamiliaBHISS() {
  // One catalogue reference serves both the "ws" namespace and the action base, so the two cannot
  // drift apart.
  const TTextoFamilia servico = TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoNameSpace);
  TFamiliaABRASFv1 f;
  f.Operacoes = OperacoesPadraoABRASFv1("ws:", "/");
  // The NFS-e query is the service's range query.
  for (TOperacaoFamilia& o : f.Operacoes)
    if (o.Metodo == tmConsultarNFSe) {
      o.Elementos = {"ws:ConsultarNfsePorFaixaRequest"};
      // Only the last answer name changes, the default ones before it stay; back() requires that
      // the default list is not empty.
      o.Respostas.back() = "ConsultarNfseFaixaResposta";
    }
  f.Corpo = {ftCDATA, "nfseCabecMsg", "nfseDadosMsg", crNenhuma};
  f.AcaoBase = servico;
  f.Namespaces = {{"ws", servico}};
  // The order matters, and lpRemoverDeclaracaoXML is listed twice: text that lpParseText turns
  // into XML can bring a declaration of its own, which the first pass could not see.
  f.Limpeza = {{lpConverteANSItoUTF8},
               {lpRemoverDeclaracaoXML},
               {lpCorpoSoap},
               {lpRemoverCaracteresDesnecessarios},
               {lpParseText},
               {lpRemoverDeclaracaoXML}};
  f.GerarNfse = rgListaNfse;
  f.ListaNfseOuMensagens = true;

  TConfigFamiliaABRASF& c = f.Config;
  c.NameSpace = TTextoFamilia::Fixo(NameSpaceABRASFv2);
  c.QuebradeLinha = "|";
  c.Assinar = {&TConfigAssinar::Rps, &TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe,
               &TConfigAssinar::RpsGerarNFSe, &TConfigAssinar::LoteGerarNFSe};

  f.Escritor.FormItemLServico = filsComFormatacaoSemZeroEsquerda;
  // The value -1 leaves the taker's country code out of the RPS.
  f.Escritor.Ocorrencias = {{&TNFSeW_ABRASFv1::NrOcorrCodigoPaisTomador, -1}};
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderBHISS> RegBHISS(proBHISS);

}  // namespace

const TFamiliaABRASFv1& TVexaNFSeProviderBHISS::Familia() const {
  static const TFamiliaABRASFv1 f = MontarFamiliaBHISS();
  return f;
}

void TVexaNFSeProviderBHISS::Configuracao() {
  // The base runs first, so that its defaults do not replace the values set below.
  TVexaNFSeProviderFamiliaV1::Configuracao();
  ConfigGeral().NumMaxRpsGerar = 3;
  TConfigMsgDados& md = ConfigMsgDados();
  // PrepararConsultaNFSe writes this root name out by itself; change both together.
  md.ConsultarNFSe().DocElemento = "ConsultarNfseFaixaEnvio";
  md.GerarNFSe().InfElemento = "LoteRps";
  md.GerarNFSe().DocElemento = "GerarNfseEnvio";
  ConfigWebServices().AtribVerLote = "versao";
}

void TVexaNFSeProviderBHISS::GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) {
  if (Response.ModoEnvio != meUnitario) {
    TVexaNFSeProviderFamiliaV1::GerarMsgDadosEmitir(Response, Params);
    return;
  }
  // Set before MensagemLote receives Params, so that the lot is wrapped in this element.
  Params.TagEnvio = "GerarNfseEnvio";
  Response.ArquivoEnvio = MensagemLote(Response, Params);
}

// A refused query returns with its error recorded and with Metodo and ArquivoEnvio untouched; the
// kind is checked before the number. A query by number takes the same path as a range: initial
// number 12 without a final one gives a Faixa holding NumeroNfseInicial 12 alone.
void TVexaNFSeProviderBHISS::PrepararConsultaNFSe(TNFSeConsultaNFSeResponse& Response) {
  const TInfConsultaNFSe& inf = Response.InfConsultaNFSe();
  if (inf.tpConsulta != tcPorNumero && inf.tpConsulta != tcPorFaixa) {
    AdicionarErro(Response, Cod001, Desc001);
    return;
  }
  if (inf.NumeroIniNFSe.empty()) {
    AdicionarErro(Response, Cod105, Desc105);
    return;
  }
  Response.Metodo = tmConsultarNFSe;

  const TConfigMsgDados& md = ConfigMsgDados();
  const std::string& xmlns = md.ConsultarNFSe().xmlns;
  std::string prefixo, declaracao;
  // Prefix and declaration are set together, so a prefix is not used undeclared. With Prefixo "p"
  // the root becomes p:ConsultarNfseFaixaEnvio and declares xmlns:p; with an empty Prefixo it
  // declares a default namespace; with an empty xmlns a configured Prefixo is ignored.
  if (!xmlns.empty()) {
    declaracao = " xmlns" + (md.Prefixo.empty() ? std::string() : ":" + md.Prefixo) + "=\"" + Valor(xmlns) + "\"";
    if (!md.Prefixo.empty()) prefixo = md.Prefixo + ":";
  }
  const TEmitenteConfNFSe& e = Componente(FAOwner).Configuracoes().Geral().Emitente();
  std::string faixa = Elemento("", "NumeroNfseInicial", OnlyNumber(inf.NumeroIniNFSe));
  if (!inf.NumeroFinNFSe.empty()) faixa += Elemento("", "NumeroNfseFinal", OnlyNumber(inf.NumeroFinNFSe));
  const std::string corpo =
      Elemento("", "Prestador",
               Elemento("", "Cnpj", OnlyNumber(e.CNPJ)) + Elemento("", "InscricaoMunicipal", OnlyNumber(e.InscMun))) +
      Elemento("", "Faixa", faixa) + Elemento("", "Pagina", std::to_string(inf.Pagina));
  // Only the root carries the prefix.
  Response.ArquivoEnvio = "<" + prefixo + "ConsultarNfseFaixaEnvio" + declaracao + ">" + corpo + "</" + prefixo +
                          "ConsultarNfseFaixaEnvio>";
}

}  // namespace vexa
