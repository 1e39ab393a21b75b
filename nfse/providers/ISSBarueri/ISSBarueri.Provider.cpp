/*
 * Connects the component to a service that exchanges whole text files, in Base64, inside SOAP
 * messages. Sending puts a header and a closing record round the invoices' records, and a
 * cancellation travels as such a file too. The answer to either brings just a protocol; the
 * situation query turns it into the name of a return file, and the lot query downloads that file,
 * whose lines hold error codes or issued NFS-e. The calls must therefore run in that order, and
 * Response.Protocolo means something different at each step. The tables at the top translate the
 * service's codes.
 */
#include "ISSBarueri.Provider.hpp"

#include <array>
#include <cmath>
#include <vector>

#include "ISSBarueri.GravarXml.hpp"
#include "ISSBarueri.LerXml.hpp"
#include "VexaCertStore.hpp"
#include "VexaDFe.hpp"
#include "VexaDFeSSL.hpp"
#include "VexaHttpClient.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXDocumentoRecebido.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

// Building this object when the program starts ties proISSBarueri to the provider class; nothing
// else here refers to it.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderISSBarueri> RegISSBarueri(proISSBarueri);

using Prov = TVexaNFSeProviderISSBarueri;

// A cancellation whose NFS-e (or RPS) is not among the component's invoices.
constexpr std::string_view kCodNotaNaoEncontrada = "X137";

// <ATag>AValor</ATag> with the value escaped as XML text.
std::string Valor(const std::string& ATag, std::string_view AValor) {
  return abrasf::Elemento("", ATag, abrasf::Valor(AValor));
}

// The row's place in kErros, not its Codigo, ties it to TCodigoErro, so enum and table must change
// together. Codigo is text because "000" has to keep its zeros. Fewer than 82 rows would still
// compile and leave null pointers at the end.
struct TErro {
  const char* Codigo;
  const char* Causa;
  const char* Solucao;
};

// Texts shared by several rows are kept once: this one and the next serve 208 and 252, kRetificar
// serves 258 and 259, and kLayout serves 000, 500 and 600.
constexpr const char* kDataInvalida = "Data Inválida";
constexpr const char* kFormatoData =
    "A data informada deverá estar no formato AAAAMMDD, ou seja, 4 dígitos para ano seguido de 2 dígitos para o mês "
    "seguido de 2 dígitos para o dia.";
constexpr const char* kRetificar =
    "Para prosseguir é necessário retificar o movimento através do menu \"Retificar Serviços Prestados\"";
constexpr const char* kLayout = "Lay-Out do arquivo fora dos padrões";

// In the order of TCodigoErro.
constexpr std::array<TErro, 82> kErros{{
    {"100", "Tipo de Registro Inválido", "Informar Tipo Especificado: 1"},
    {"101", "Inscrição do Prestador de Serviços não encontrada na base de dados da PMB",
     "Informar Número Correto do Prestador de Serviços"},
    {"102", "Identificação da Remessa do Contribuinte inválida ou já informada em outro arquivo de remessa",
     "Informar Número válido e único/exclusivo. Um número outra enviado jamais poderá ser enviado novamente"},
    {"200", "Tipo de Registro Inválido", "Informar Tipo Especificado: 2"},
    {"201", "Tipo de RPS Inválido", "Informar Tipo Especificado: RPS / RPS-C"},
    {"202", "Número de Série do RPS Inválida", "Informar o Número de Série do RPS Válida"},
    {"203", "Número de Série da Nf-e Inválida", "Informar o Número de Série da NF-e Válida"},
    {"204", "Número de RPS não Informado ou inválido. Numeração máxima permitida 0009999999",
     "Informar o Número do RPS"},
    {"205", "Número de RPS já enviado", "Informar um Número de RPS Válido"},
    {"206", "Numero do RPS enviado em Duplicidade no Arquivo",
     "Informar o RPS apenas uma vez no arquivo, caso envie vários arquivos simultâneos enviar o RPS uma vez em apenas "
     "1 dos arquivos."},
    {"207", "NF-e não consta na base de dados da PMB, não pode ser cancelada/substituida", "Informar NF-e Válida."},
    {"208", kDataInvalida, kFormatoData},
    {"209", "Data de Emissão não poderá ser inferior a 09/09/2008", "Informar uma Data Válida"},
    {"210", "Data de Emissão do RPS não pode ser superior a Data de Hoje", "Informar uma Data Válida"},
    {"211", "Hora de Emissão do RPS Inválida",
     "A hora informada deverá estar no formato HHMMSS, ou seja, 2 dígitos para hora em seguida 2 dígitos para os "
     "minutos e e 2 dígitos para os segundos."},
    {"212", "Situação do RPS Inválida",
     "Informar a Situação Especificada: E para RPS Enviado / C para RPS Cancelado"},
    {"213", "Código do Motivo de Cancelamento Inválido",
     "Informar o Código Especificado: 01 para Extravio / 02 para Dados Incorretos / 03 para Substituição"},
    {"214", "Campo Descrição do Cancelamento não informado", "Informar a Descrição do Cancelamento"},
    {"215", "NFe não pode ser cancelada, guia em aberto para nota fiscal correspondente",
     "Cancelar a guia correspondente a nota fiscal"},
    {"216", "Código de Atividade não encontrada na base da PMB", "Informar Código de Atividade Válido"},
    {"217", "Local da Prestação do Serviço Inválido",
     "Informar o Local Especificado:1 para serviço prestado no Município / 2 para serviço prestado fora do Município "
     "/ 3 para serviço prestado fora do País"},
    {"218", "Serviço Prestado em Vias Públicas Inválido",
     "Informe 1 para serviço prestado em vias públicas / 2 para serviço não prestado em vias públicas."},
    {"219", "Campo Endereco do Serviço Prestado é obrigatório", "Informar Endereço"},
    {"220", "Campo Número do Logradouro do Serviço Prestado é obrigatório", "Informar Número"},
    {"221", "Campo Bairro do Serviço Prestado é obrigatório", "Informar Bairro"},
    {"222", "Campo Cidade do Serviço Prestado é obrigatório", "Informar Cidade"},
    {"223", "Campo UF do Serviço Prestado é obrigatório", "Informar UF Tomador"},
    {"224", "Campo UF do Serviço Prestado invalido", "Informar UF Tomador Válida"},
    {"225", "Campo CEP do Serviço Prestado invalido", "Informar CEP"},
    {"226",
     "Quantidade de Serviço não deverá ser inferior a zero e/ou Quantidade de Serviço deverá ser numérico",
     "Informar um Valor Válido."},
    {"227", "Valor do Serviço não pode ser menor que zero e/ou Valor do Serviço deverá ser numérico",
     "Informar um Valor Válido"},
    {"228", "Reservado", "Reservado"},
    {"229", "Reservado", "Reservado"},
    {"230",
     "Valor Total das Retenções não deverá ser inferior a zero e/ou Valor Total das Retenções deverá ser numérico",
     "Informar um Valor Válido."},
    {"231", "Valor Total das Retenções não poderá ser superior ao Valor Total do serviço prestado",
     "Informar um Valor Válido."},
    {"232", "Valor Total dos Retenções não confere com os valores deduçoes informadas para este RPS",
     "Informar Somatória dos Valores de Retenções informadas no registro 3 referente a este RPS"},
    {"233", "Identificador de tomodor estrangeiro inválido",
     "Informe 1 Para Tomador Estrangeiro 2 para Tomador Brasileiro"},
    {"234", "Código do Pais de Nacionalidade do Tomador Estrangeiro inválido", "Informe um código de pais válido"},
    {"235", "Identificador se Serviço Prestado é exportação inválido",
     "Informe 1 Para Serviço exportado 2 para Serviço não exportado."},
    {"236", "Indicador CPF/CNPJ Inválido",
     "Informar Indicador do CPF/CNPJ Especificado:1 para CPF / 2 para CNPJ"},
    {"237", "CPNJ do Tomador Inválido", "Informar o CPNJ do Tomador Válido"},
    {"238", "Campo Nome ou Razão Social do Tomador de Serviços é Obrigatório", "Informar Razão Social"},
    {"239", "Campo Endereço do Tomador de Serviços é Obrigatório", "Informar Endereço"},
    {"240", "Campo Número do Logradouro do Tomador de Serviços", "Informar Número"},
    {"241", "Campo Bairro do Tomador de Serviços é Obrigatório", "Informar Bairro"},
    {"242", "Campo Cidade do Tomador de Serviços é Obrigatório", "Informar Cidade"},
    {"243", "Campo UF do Tomador de Serviços é Obrigatório", "Informar UF Tomador"},
    {"244", "Campo UF do Tomador de Serviços Inválido", "Informar UF Tomador Válida"},
    {"245", "Campo CEP do Tomador de Serviços Inválido", "Informar CEP"},
    {"246", "Email do Tomador de Serviços Inválido", "Informar e-mail Válido"},
    {"247", "Campo Fatura deverá ser numérico", "Informar um conteudo válido."},
    {"248", "Valor da Fatura não deverá ser inferior a zero e/ou Valor da Fatura deverá ser numérico",
     "Informar um Valor Válido"},
    {"249", "Campo Forma de Pagamento não informado", "Informar Forma de Pagamento"},
    {"250",
     "Campo Discriminação de Serviço não informado e/ou fora dos padrões estabelecidos no layout",
     "Informar a Discriminação do Serviço"},
    {"251",
     "Valor Total do Serviço superior ao permitido (campo valor do serviço multiplicado pelo campo quantidade)",
     "Informar valores validos"},
    {"252", kDataInvalida, kFormatoData},
    {"253", "NFe não pode ser cancelada, data de emissão superior a 90 dias",
     "Informar NF-e valida para cancelamento/substituição"},
    {"254", "Nota Fiscal Já Cancelada", "Informar NF-e valida para cancelamento/substituição"},
    {"255", "Nota Fiscal com valores zerados",
     "O valor da nota fiscal é calculado: (quantidade do serviço x preço unitário) + valor \"VN\" informado no "
     "registro 3. Esse resultado pode ser zero desde que o valor do serviço ou VN seja diferente de zero."},
    {"256", "Contribuinte com condição diferente de ativo",
     "Conforme a legislação municipal, contribuintes com restrições cadastrais não podem utilizar o sistema. "
     "Regularize o cadastro junto ao Departamento de Tributos da Prefeitura de Barueri pelo telefone informado "
     "pela Prefeitura."},
    {"257", "Nota Fiscal enviada em Duplicidade no Arquivo",
     "Informar a Nota Fiscal apenas uma vez no arquivo, caso envie vários arquivos simultâneos enviar a Nota uma vez "
     "em apenas 1 dos arquivos."},
    {"258", "NFe não pode ser cancelada ou substituida competência já encerrada", kRetificar},
    {"259", "Data de Emissão do RPS refere-se a competência já encerrada", kRetificar},
    {"260", "Código de Atividade não permitido",
     "Informar um Código de Atividade vinculado ao Perfil do Contribuinte ou um Código de Atividade tributada."},
    {"261", "Código de Atividade Bloqueado",
     "Informar um Código de Atividade vinculado ao Perfil do Contribuinte (Atingido o limite permitido de notas para "
     "atividade não vinculadas ao cadastro do contribuinte)."},
    {"300", "Tipo de Registro Inválido", "Informar Tipo Especificado: 3"},
    {"301", "Código de Outros Valores Inválido",
     "Informar o Código Especificado: 01 - para IRRF 02 - para PIS/PASEP 03 - para COFINS 04 - para CSLL VN - para "
     "Valor não Incluso na Base de Cálculo (exceto tributos federais). Esse campo somado ao valor total dos serviços "
     "resulta no Valor total da nota."},
    {"302",
     "Caso seja retenção: Valor da Retenção não poderá ser menor/igual a zero Caso seja \"VN\" Valor deve ser "
     "diferente de zero",
     "Caso não tenha retenção não informar o registro ou informe um valor maior que zero. Se for \"VN\" informar um "
     "valor diferente de zero ou simplesmente não informe esse registro"},
    {"303", "Soma do serviço prestado e valor \"VN\" não poderá ser inferior a zero.", "Informar um Valor Válido."},
    {"304", "Código de Outros Valores envia", "Informar Código de Retenção Válido"},
    {"305",
     "Conforme Lei Complementar 419 / 2017, ficam revogados, a partir de 30 de dezembro de 2017, todos os regimes "
     "especiais e soluções de consulta cujo resultado ermitiu redução do preço do serviço ou da base de cálculo do "
     "Imposto Sobre Serviço de Qualquer Natureza.",
     "Não informar este tipo de dedução para RPS cuja a data base de cálculo seja superior à 29/12/2017."},
    {"400", "Tipo de Registro Inválido", "Informar Tipo Especificado: 9"},
    {"401", "Número de Linhas não confere com número de linhas do tipo 1,2,3 e 9 enviadas no arquivo",
     "Informe o número de linhas (tipo 1,2,3 e 9)"},
    {"402", "Valor Total dos Serviços não confere os valores de serviços enviados no arquivo",
     "Informar Somatória dos Valores Totais de Serviços Prestados (Soma dos valores dos serviços multiplicados pelas "
     "quantidades de cada serviço)"},
    {"403",
     "Valor Total das Retenções e Total de outros valores informados no registro 3 não confere com total informado",
     "Informar Somatória dos Valores Totais lançados no Registro tipo 3."},
    {"000", kLayout,
     "O arquivo enviado não é um arquivo de Remessa da NFe de Barueri. Enviar um arquivo com os Registros: 1, 2, 9 e "
     "opcionalmente o registro tipo 3"},
    {"500", kLayout, "Os registros válidos esperados no arquivo são tipo: 1,2,3 e 9"},
    {"600", kLayout, "Deve haver apenas 1 registro tipo 9 e esse deve ser o último registro do arquivo"},
    {"700", "Quantidade de RPS superior ao padrão", "Enviar um arquivo com no máximo 1000 RPS"},
    {"900", "Tamanho do Registro diferente da especificação do layout",
     "Reveja as posições/tamanho para cada registro, certifique-se que o tamanho dos registros conferem com o layout "
     "e contém o caracter de fim de linha conforme especificado no layout"},
    {"901", "Arquivo com ausência de um dos Registros: 1, 2 ou 9",
     "Reveja os registros do arquivo, certifique-se que todos registros mencionados estão presentes em seu arquivo. "
     "Também certifique-se que todos os registros do arquivo contém o caracter de fim de linha conforme especificado "
     "no layout"},
    {"999", "Desconhecido", "Desconhecido"},
}};

// Ties the component's situation to the code the service sends and to the text shown for it. Codes
// are compared as text, sign included.
struct TSituacao {
  TSituacaoLoteRps Situacao;
  const char* Codigo;
  const char* Descricao;
};
// The first row is also what StrToSituacaoLoteRps returns for an unknown code, so moving it
// changes that fallback.
constexpr std::array<TSituacao, 5> kSituacoes{{
    {sLoteNaoProcessado, "-2", "Aguardando Processamento"},
    {sLoteEmProcessamento, "-1", "Em Processamento"},
    {sLoteValidado, "0", "Arquivo Validado"},
    {sLoteImportado, "1", "Arquivo Importado"},
    {sLoteProcessadoErro, "2", "Arquivo com Erros"},
}};

// Pairs a kind of taxation with the one-character code in position 65 of a return record 2.
struct TTributacaoRps {
  TTipoTributacaoRPS Tipo;
  const char* Codigo;
};
// Kinds without a row convert to an empty text, and an unknown code falls back to the first row.
constexpr std::array<TTributacaoRps, 4> kTributacoes{{
    {ttTribnoMun, "1"},
    {ttTribforaMun, "2"},
    {ttTribnoMunIsento, "3"},
    {ttTribnoMunSuspensa, "4"},
}};

// The answer document: the root, or the document a "...Result" element holds.
TVexaXmlNode* Resposta(TVexaXmlNode* ARaiz) {
  // LocalName leaves out the namespace prefix, so the test holds whatever prefix the service uses.
  // A null root is handed back as null.
  if (!ARaiz || !EndsStr("Result", ARaiz->LocalName())) return ARaiz;
  // Text nodes, such as line breaks ahead of the document, are stepped over to reach the first
  // element. A "...Result" without a child element is returned itself.
  for (TVexaXmlNode* f : ARaiz->Childrens())
    if (f->NodeType() == ntElement) return f;
  return ARaiz;
}

// The file in Windows-1252 bytes, in Base64.
std::string ArquivoBase64(const std::string& ATexto) { return platform::Base64Encode(NativeStringToAnsi(ATexto)); }

// The lines of a file sent in Base64 (Windows-1252 bytes).
std::vector<std::string> LinhasDoArquivo(const std::string& ABase64) {
  // Windows-1252 has one byte per character, so after the conversion a position counted in
  // characters still equals the position in the file sent by the service.
  return SplitLines(AnsiToNativeString(platform::Base64Decode(ABase64)));
}

// The common frame of the answers; ALer runs on the answer document.
template <class TLer>
void LerRetorno(Prov& AProvedor, TNFSeWebserviceResponse& Response, TLer ALer) {
  // The service's messages are read before ALer, and Sucesso is set between the two. ALer runs
  // even when the answer brought errors, and if it adds an error of its own it has to set Sucesso
  // again.
  abrasf::LerResposta(Response, [&](TVexaXmlNode* ARaiz) {
    TVexaXmlNode* raiz = Resposta(ARaiz);
    AProvedor.ProcessarMensagemErros(raiz, Response, "ListaMensagemRetorno", "MensagemRetorno");
    Response.Sucesso = Response.Erros().Count() == 0;
    ALer(raiz);
  });
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Client

TVexaNFSeXWebserviceISSBarueri::TVexaNFSeXWebserviceISSBarueri(TVexaDFe* AOwner, TMetodo AMetodo,
                                                               const std::string& AURL)
    : TVexaNFSeXWebserviceSoap12(AOwner, AMetodo, AURL, "POST", "application/soap+xml") {}

// Wraps AMSG for one operation. The message is XML that travels as text inside MensagemXML, hence
// the CDATA section; without it the message's tags would become part of the envelope.
std::string TVexaNFSeXWebserviceISSBarueri::Enviar(const std::string& AOperacao, const std::string& AMSG) {
  FPMsgOrig = AMSG;
  const std::string corpo = "<nfe:" + AOperacao + "><nfe:VersaoSchema>1</nfe:VersaoSchema><nfe:MensagemXML>" +
                            IncluirCDATASeguro(AMSG) + "</nfe:MensagemXML></nfe:" + AOperacao + ">";
  // The action is the namespace, a slash and the operation, and the answer is expected in the
  // element named after the operation, as in NFeLoteEnviarArquivoResult.
  return Executar(std::string(Prov::kNameSpace) + "/" + AOperacao, corpo, {AOperacao + "Result"},
                  {"xmlns:nfe=\"" + std::string(Prov::kNameSpace) + "\""});
}

// The first parameter is not used, here or in the four methods below: Enviar builds the body from
// the operation and the message alone.
std::string TVexaNFSeXWebserviceISSBarueri::Recepcionar(const std::string&, const std::string& AMSG) {
  return Enviar("NFeLoteEnviarArquivo", AMSG);
}
std::string TVexaNFSeXWebserviceISSBarueri::ConsultarSituacao(const std::string&, const std::string& AMSG) {
  return Enviar("NFeLoteStatusArquivo", AMSG);
}
std::string TVexaNFSeXWebserviceISSBarueri::ConsultarLote(const std::string&, const std::string& AMSG) {
  return Enviar("NFeLoteBaixarArquivo", AMSG);
}
std::string TVexaNFSeXWebserviceISSBarueri::ConsultarNFSeServicoTomado(const std::string&, const std::string& AMSG) {
  return Enviar("ConsultaNFeRecebidaPeriodo", AMSG);
}
// The same operation as Recepcionar, since a cancellation is sent as a file that holds a cancelled
// RPS.
std::string TVexaNFSeXWebserviceISSBarueri::Cancelar(const std::string&, const std::string& AMSG) {
  return Enviar("NFeLoteEnviarArquivo", AMSG);
}

// The results carry their document as text, which has to become elements before it can be walked.
// The operation is not known here, so the four possible names are tried in turn; an operation
// added above needs its "...Result" name in this list.
std::string TVexaNFSeXWebserviceISSBarueri::TratarXmlRetornado(const std::string& aXML) {
  std::string r = TVexaNFSeXWebserviceSoap12::TratarXmlRetornado(aXML);
  for (const char* elemento : {"NFeLoteEnviarArquivoResult", "NFeLoteStatusArquivoResult",
                               "NFeLoteBaixarArquivoResult", "ConsultaNFeRecebidaPeriodoResult"})
    r = DecodificarElementoCarregado(r, elemento);
  return r;
}

// ---------------------------------------------------------------------------------------
// Provider: configuration

void TVexaNFSeProviderISSBarueri::Configuracao() {
  // The inherited settings come first so that those below replace them.
  TVexaNFSeProviderProprio::Configuracao();
  TConfigGeral& g = GetConfigGeral();
  // The writer's break text is also what TNFSeR_ISSBarueri::LerXml reads from here, so line breaks
  // written into a description are found again on reading.
  g.QuebradeLinha = TNFSeW_ISSBarueri::kQuebraDeLinha;
  g.Identificador = "";
  g.UseCertificateHTTP = true;
  // Sending returns a protocol and no invoices; the two queries enabled below fetch the outcome.
  g.ModoEnvio = meLoteAssincrono;
  g.ConsultaNFSe = false;
  g.ConsultaSitLote = true;
  g.ConsultaLote = true;
  g.FormatoArqRecibo = tfaTxt;
  // The same limit that error 700 of the table states.
  g.NumMaxRpsEnviar = 1000;
  TVexaNFSeXServicosDispobilizados& s = g.ServicosDisponibilizados();
  s.EnviarLoteAssincrono = true;
  s.ConsultarSituacao = true;
  s.ConsultarLote = true;
  s.ConsultarServicoTomado = true;
  s.CancelarNfse = true;
  g.Particularidades().PermiteMaisDeUmServico = true;

  TConfigMsgDados& m = GetConfigMsgDados();
  m.Prefixo = "nfe";
  // The lot is a text file put together in GerarMsgDadosEmitir, so there is no XML element to
  // carry a namespace or an issuer block.
  m.GerarNSLoteRps = false;
  m.GerarPrestadorLoteRps = false;
  m.UsarNumLoteConsLote = false;
  m.LoteRps().DocElemento = "NFeLoteEnviarArquivo";
  m.ConsultarSituacao().DocElemento = "NFeLoteStatusArquivo";
  m.ConsultarLote().DocElemento = "NFeLoteBaixarArquivo";
  m.ConsultarNFSe().DocElemento = "ConsultaNFeRecebidaPeriodo";
  // The four messages share one namespace, the one Mensagem writes into their root.
  for (TDocElement* d : {&m.LoteRps(), &m.ConsultarSituacao(), &m.ConsultarLote(), &m.ConsultarNFSe()})
    d->xmlns = kNameSpace;
  SetXmlNameSpace(kNameSpace);
  // Messages go out without a schema check; what a record cannot hold is caught when the records
  // are written.
  GetConfigSchemas().Validar = false;
}

// shared_from_this requires the provider to be owned by a shared_ptr. The writer keeps a pointer
// to ANFSe, not a copy, so the invoice must outlive it.
std::unique_ptr<TNFSeWClass> TVexaNFSeProviderISSBarueri::CriarGeradorXml(TNFSe& ANFSe) {
  auto w = TNFSeWClass::Criar<TNFSeW_ISSBarueri>(shared_from_this());
  w->NFSe = &ANFSe;
  return w;
}

// The reader fills ANFSe through the pointer it is given, so the same lifetime rule holds as for
// the writer above.
std::unique_ptr<TNFSeRClass> TVexaNFSeProviderISSBarueri::CriarLeitorXml(TNFSe& ANFSe) {
  auto r = TNFSeRClass::Criar<TNFSeR_ISSBarueri>(shared_from_this());
  r->NFSe = &ANFSe;
  return r;
}

std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderISSBarueri::CriarServiceClient(TMetodo AMetodo) {
  return std::make_unique<TVexaNFSeXWebserviceISSBarueri>(Owner(), AMetodo, ExigirURL(AMetodo));
}

// ---------------------------------------------------------------------------------------
// Messages

std::string TVexaNFSeProviderISSBarueri::Mensagem(const std::string& ATag, const std::string& AConteudo) {
  // AConteudo goes in as it is, so it must already be escaped XML; the callers build it from
  // Valor, which does the escaping.
  return "<" + ATag + " xmlns=\"" + kNameSpace + "\">" + AConteudo + "</" + ATag + ">";
}

// Identifies the issuer from the configuration, not from an invoice. The sending, situation and
// download messages begin with these two elements.
std::string TVexaNFSeProviderISSBarueri::Contribuinte() const {
  const TEmitenteConfNFSe& e = ConfiguracoesNFSeObrigatoria().Geral().Emitente();
  return Valor("InscricaoMunicipal", e.InscMun) + Valor("CPFCNPJContrib", e.CNPJ);
}

// Shared by sending and cancelling. AArquivo is the plain text of the file: its conversion to
// Windows-1252 and Base64 happens here, so callers must not encode it first.
std::string TVexaNFSeProviderISSBarueri::Remessa(const std::string& ANomeArquivo, const std::string& AArquivo) const {
  return Mensagem("NFeLoteEnviarArquivo", Contribuinte() + Valor("NomeArquivoRPS", ANomeArquivo) +
                                              Valor("ApenasValidaArq", "false") +
                                              Valor("ArquivoRPSBase64", ArquivoBase64(AArquivo)));
}

// The RPS is positional text, so it enters the lot unchanged; an edit meant for XML could shift
// its fields.
std::string TVexaNFSeProviderISSBarueri::PrepararRpsParaLote(const std::string& aXml) { return aXml; }

// Replacing breaks at this stage would change the length of the text and move the fields after it
// out of their positions.
std::string TVexaNFSeProviderISSBarueri::AplicarLineBreak(const std::string& AXMLRps, const std::string&) {
  return AXMLRps;
}

// Turns a field that does not fit into an error of the response, so the caller finds it beside the
// other errors. Other exceptions pass through.
void TVexaNFSeProviderISSBarueri::PrepararEmitir(TNFSeEmiteResponse& Response) {
  try {
    TVexaNFSeProviderProprio::PrepararEmitir(Response);
  } catch (const ECampoPMB002& E) {
    // A total or the remittance identification the lot's frame cannot hold.
    Response.ArquivoEnvio.clear();
    AdicionarErro(Response, Cod800, std::string(Desc800) + E.what());
  }
}

// Params.Xml comes in holding the records of the invoices and leaves as the whole file, with
// record 1 before them and record 9 after. At least one invoice is needed, since the first one
// supplies the identification.
void TVexaNFSeProviderISSBarueri::GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) {
  TNotasFiscais& notas = abrasf::Componente(FAOwner).NotasFiscais();
  const TEmitenteConfNFSe& e = ConfiguracoesNFSeObrigatoria().Geral().Emitente();
  const std::string identificacao = TNFSeW_ISSBarueri::IdentificacaoRemessa(notas.Items(0)->NFSe(), Now());
  // Starts at 2 for records 1 and 9. Each invoice adds its record 2 and one record 3 per
  // retention, so two invoices, one of them with two retentions, give 2 + 3 + 1 = 6. The service
  // checks this count (error 401).
  int linhas = 2;
  // The totals are added in whole cents, so many small amounts do not gather binary rounding: 0.10
  // and 0.20 are added as 10 and 20, and 30 becomes 0.30. The service compares them with the
  // records (errors 402 and 403).
  long long servicos = 0, retencoes = 0;
  for (int i = 0; i < notas.Count(); ++i) {
    const TNFSe& n = notas.Items(i)->NFSe();
    linhas += 1 + static_cast<int>(TNFSeW_ISSBarueri::Retencoes(n).size());
    servicos += std::llround(n.Servico.Valores.ValorServicos * 100.0);
    retencoes += std::llround(TNFSeW_ISSBarueri::TotalRetencoes(n) * 100.0);
  }
  // No line end is put between the invoices and record 9, so the text in Params.Xml has to end
  // with its own.
  Params.Xml = TNFSeW_ISSBarueri::Registro1(e.InscMun, identificacao) + "\r\n" + Params.Xml +
               TNFSeW_ISSBarueri::Registro9(linhas, static_cast<double>(servicos) / 100.0,
                                            static_cast<double>(retencoes) / 100.0) +
               "\r\n";
  Response.ArquivoEnvio = Remessa("Rps-0" + identificacao + ".txt", Params.Xml);
}

void TVexaNFSeProviderISSBarueri::PrepararConsultaSituacao(TNFSeConsultaSituacaoResponse& Response) {
  // Without a protocol there is nothing to ask about; ArquivoEnvio is then not filled.
  if (Trim(Response.Protocolo).empty()) {
    AdicionarErro(Response, Cod101, Desc101);
    return;
  }
  // At this step Protocolo is the one that TratarRetornoEmitir or TratarRetornoCancelaNFSe took
  // from the answer.
  Response.ArquivoEnvio =
      Mensagem("NFeLoteStatusArquivo", Contribuinte() + Valor("ProtocoloRemessa", Response.Protocolo));
}

void TVexaNFSeProviderISSBarueri::PrepararConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) {
  if (Trim(Response.Protocolo).empty()) {
    AdicionarErro(Response, Cod101, Desc101);
    return;
  }
  // Here Protocolo has to hold the name of the return file, as TratarRetornoConsultaSituacao
  // stores it. The protocol of the sending would not name a file.
  Response.ArquivoEnvio = Mensagem("NFeLoteBaixarArquivo", Contribuinte() + Valor("NomeArqRetorno", Response.Protocolo));
}

void TVexaNFSeProviderISSBarueri::PrepararConsultaNFSeServicoTomado(TNFSeConsultaNFSeResponse& Response) {
  Response.Metodo = tmConsultarNFSeServicoTomado;
  const TInfConsultaNFSe& inf = Response.InfConsultaNFSe();
  // The service requires the taker (the issuer itself unless another is asked for) and
  // both dates.
  if (inf.DataInicial <= 0) AdicionarErro(Response, Cod115, Desc115);
  // Both dates are tested before leaving, so a request without either reports the two errors at
  // once.
  if (inf.DataFinal <= 0) AdicionarErro(Response, Cod116, Desc116);
  if (Response.Erros().Count() > 0) return;
  // With no taker given, the query asks for the services the issuer itself has taken.
  const std::string tomador =
      inf.CNPJTomador.empty() ? ConfiguracoesNFSeObrigatoria().Geral().Emitente().CNPJ : inf.CNPJTomador;
  std::string conteudo = Valor("CPFCNPJTomador", tomador) +
                         Valor("DataInicial", FormatDateTime("yyyy-mm-dd", inf.DataInicial)) +
                         Valor("DataFinal", FormatDateTime("yyyy-mm-dd", inf.DataFinal));
  // Optional filter: without it the answer may hold the NFS-e of several providers.
  if (!inf.CNPJPrestador.empty()) conteudo += Valor("CPFCNPJPrestador", inf.CNPJPrestador);
  conteudo += Valor("Pagina", std::to_string(inf.Pagina));
  // The root of the message is NFeRecebidaPeriodo, while the operation that carries it is
  // ConsultaNFeRecebidaPeriodo.
  Response.ArquivoEnvio = Mensagem("NFeRecebidaPeriodo", conteudo);
}

// A cancellation needs the full invoice, because its RPS is written again with the cancelled
// status and sent as a file. The invoice must therefore be loaded in the component, and the number
// alone is not enough.
void TVexaNFSeProviderISSBarueri::PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  const TInfCancelamento& inf = Response.InfCancelamento();
  TNotasFiscais& notas = abrasf::Componente(FAOwner).NotasFiscais();
  // The four tests add their errors without leaving in between, so the caller sees all that is
  // lacking in one go.
  if (Trim(inf.NumeroNFSe).empty()) AdicionarErro(Response, Cod108, Desc108);
  if (Trim(inf.CodCancelamento).empty()) AdicionarErro(Response, Cod109, Desc109);
  if (Trim(inf.MotCancelamento).empty()) AdicionarErro(Response, Cod110, Desc110);
  if (notas.Count() == 0) AdicionarErro(Response, Cod002, Desc002);
  if (Response.Erros().Count() > 0) {
    Response.Sucesso = false;
    return;
  }
  // A given RPS number decides which invoice is looked up. The NFS-e number stays obligatory,
  // since it goes into the record either way.
  const bool porRps = inf.NumeroRps > 0;
  const std::string numero = porRps ? std::to_string(inf.NumeroRps) : Trim(inf.NumeroNFSe);
  TNotaFiscal* nota = porRps ? notas.FindByRps(numero) : notas.FindByNFSe(numero);
  if (!nota) {
    // Never the first invoice of the list in its place: that would cancel another NFS-e.
    AdicionarErro(Response, kCodNotaNaoEncontrada,
                  "NFS-e " + Trim(inf.NumeroNFSe) + (porRps ? " (RPS " + numero + ")" : std::string()) +
                      " não encontrada entre as notas do componente.");
    Response.Sucesso = false;
    return;
  }
  // A reference to the component's own invoice: the status, reason and numbers set below remain in
  // it after the call.
  TNFSe& n = nota->NFSe();
  n.StatusRps = srCancelado;
  n.MotivoCancelamento = inf.MotCancelamento;
  n.CodigoCancelamento = inf.CodCancelamento;
  n.Numero = Trim(inf.NumeroNFSe);  // the record names the NFS-e asked for
  // A field the record cannot hold stops the cancellation as an error of its own.
  PrepararRps(*nota, false, "", "");
  // The file is named after the number used for the lookup: RPS 15 gives "Rps-Canc-15.txt".
  Response.ArquivoEnvio = Remessa("Rps-Canc-" + numero + ".txt", RemoverDeclaracaoXML(nota->XmlRps));
}

// ---------------------------------------------------------------------------------------
// Tables

std::string TVexaNFSeProviderISSBarueri::SituacaoLoteRpsToStr(TSituacaoLoteRps t) {
  // A situation without a row gives an empty text, not an error.
  for (const TSituacao& s : kSituacoes)
    if (s.Situacao == t) return s.Codigo;
  return "";
}

// An unknown code returns the first row's situation with ok false, which looks the same as a real
// "-2". A caller that must tell the two apart has to test ok.
TSituacaoLoteRps TVexaNFSeProviderISSBarueri::StrToSituacaoLoteRps(bool& ok, std::string_view s) {
  for (const TSituacao& l : kSituacoes)
    if (s == l.Codigo) {
      ok = true;
      return l.Situacao;
    }
  ok = false;
  return kSituacoes[0].Situacao;
}

std::string TVexaNFSeProviderISSBarueri::SituacaoLoteRpsToDescr(TSituacaoLoteRps t) {
  for (const TSituacao& s : kSituacoes)
    if (s.Situacao == t) return s.Descricao;
  return "";
}

// An empty text tells that the kind has no code here.
std::string TVexaNFSeProviderISSBarueri::TipoTributacaoRPSToStr(TTipoTributacaoRPS t) {
  for (const TTributacaoRps& r : kTributacoes)
    if (r.Tipo == t) return r.Codigo;
  return "";
}

// TNFSeR_ISSBarueri calls this for position 65 of record 2. An unknown or blank code gives
// ttTribnoMun with ok false.
TTipoTributacaoRPS TVexaNFSeProviderISSBarueri::StrToTipoTributacaoRPS(bool& ok, std::string_view s) {
  for (const TTributacaoRps& r : kTributacoes)
    if (s == r.Codigo) {
      ok = true;
      return r.Tipo;
    }
  ok = false;
  return kTributacoes[0].Tipo;
}

// The index of the row found is the enum value: "102" stands in the third row and gives 2. A code
// that is not in the table gives ce999, whose texts say "Desconhecido".
TCodigoErro TVexaNFSeProviderISSBarueri::StrToCodigoErro(bool& ok, std::string_view ACodigo) {
  for (size_t i = 0; i < kErros.size(); ++i)
    if (SameText(ACodigo, kErros[i].Codigo)) {
      ok = true;
      return static_cast<TCodigoErro>(i);
    }
  ok = false;
  return ce999;
}

// The bound test keeps a value outside the table from indexing past its end; such a value gives an
// empty text.
std::string TVexaNFSeProviderISSBarueri::CodigoErroToStr(TCodigoErro ACodigo) {
  return ACodigo < kErros.size() ? kErros[ACodigo].Codigo : "";
}

// Outside the table the result is the same text that row 999 holds.
std::string TVexaNFSeProviderISSBarueri::GetCausa(TCodigoErro ACodigo) {
  return ACodigo < kErros.size() ? kErros[ACodigo].Causa : "Desconhecido";
}

std::string TVexaNFSeProviderISSBarueri::GetSolucao(TCodigoErro ACodigo) {
  return ACodigo < kErros.size() ? kErros[ACodigo].Solucao : "Desconhecido";
}

// Error codes follow the record from position 1971 on, so a line counts when it is longer than
// 1971 characters and is a record 1, 2, 3 or 9. The length is taken in characters, because
// accented letters take more than one byte in UTF-8 and would make a shorter line pass.
bool TVexaNFSeProviderISSBarueri::ExisteErroRegistro(std::string_view ALinha) {
  return Utf8ToCodePoints(ALinha).size() > 1971 && !ALinha.empty() &&
         std::string_view("1239").find(ALinha[0]) != std::string_view::npos;
}

// Imported ("1") and with errors ("2") are the final states. Waiting, in process and validated
// ("-2", "-1", "0") mean that the situation has to be asked again.
bool TVexaNFSeProviderISSBarueri::SituacaoLoteConcluida(const TNFSeConsultaSituacaoResponse& Response) const {
  const std::string s = Trim(Response.Situacao);
  return s == "1" || s == "2";
}

// Without a situation answer the result is empty, and PrepararConsultaLoteRps then reports the
// lack of a protocol instead of asking for a file by a wrong name.
std::string TVexaNFSeProviderISSBarueri::ProtocoloConsultaLote(const TNFSeEmiteResponse&,
                                                               const TNFSeConsultaSituacaoResponse* ASituacao) const {
  // The download takes the return file's name, which only the situation answer gives.
  return ASituacao ? ASituacao->Protocolo : std::string();
}

// ---------------------------------------------------------------------------------------
// Answers

void TVexaNFSeProviderISSBarueri::ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                                                         const std::string& AListTag, const std::string&) {
  // The list element holds code, message and correction directly, so it yields one error at most
  // and the tag of the inner element is not needed.
  const TVexaXmlNode* lista = Filho(RootNode, AListTag);
  if (!lista) return;
  const std::string codigo = LerStr(lista, "Codigo");
  // The service uses the same list to report success. Any other code, an empty one included,
  // becomes an error.
  if (codigo == "OK200") return;
  TNFSeEventoCollectionItem& item = Response.Erros().New();
  item.Codigo = codigo;
  item.Descricao = LerStr(lista, "Mensagem");
  item.Correcao = LerStr(lista, "Correcao");
}

// The answer acknowledges the file and does not hold the invoices. Data is the local time of
// reading, and the protocol is what the situation query needs next.
void TVexaNFSeProviderISSBarueri::TratarRetornoEmitir(TNFSeEmiteResponse& Response) {
  LerRetorno(*this, Response, [&](TVexaXmlNode* Raiz) {
    Response.Data = Now();
    Response.Protocolo = LerStr(Raiz, "ProtocoloRemessa");
  });
}

// The file was received, which does not yet mean that the NFS-e is cancelled; the protocol lets
// the outcome be queried as for a lot.
void TVexaNFSeProviderISSBarueri::TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  LerRetorno(*this, Response, [&](TVexaXmlNode* Raiz) {
    Response.Data = Now();
    Response.Protocolo = LerStr(Raiz, "ProtocoloRemessa");
  });
}

// Replaces the sending's protocol with the name of the return file, which is what the download
// takes.
void TVexaNFSeProviderISSBarueri::TratarRetornoConsultaSituacao(TNFSeConsultaSituacaoResponse& Response) {
  LerRetorno(*this, Response, [&](TVexaXmlNode* Raiz) {
    const TVexaXmlNode* arquivo = Filho(Raiz, "ListaNfeArquivosRPS");
    // LerRetorno has already set Sucesso from the service's messages, so it has to be lowered here
    // along with the added error.
    if (!arquivo) {
      AdicionarErro(Response, Cod201, Desc201);
      Response.Sucesso = false;
      return;
    }
    Response.Data = LerData(arquivo, "DataEnvioArq", tcDatHor);
    // NumeroRps holds the remittance code here, not the number of a single RPS.
    Response.NumeroRps = LerStr(arquivo, "CodigoRemessa");
    Response.Protocolo = LerStr(arquivo, "NomeArqRetorno");
    Response.Situacao = LerStr(arquivo, "SituacaoArq");
    bool ok = false;
    // Situacao keeps the code as received; the table supplies only the text beside it.
    Response.DescSituacao = SituacaoLoteRpsToDescr(StrToSituacaoLoteRps(ok, Response.Situacao));
  });
}

// Decodes the return file and first gathers the error codes at the ends of its lines. If there are
// none and a record 2 follows the header, the response takes the data of that record, and the
// invoices are then loaded from the view page or from the file's own lines.
void TVexaNFSeProviderISSBarueri::TratarRetornoConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) {
  LerRetorno(*this, Response, [&](TVexaXmlNode* Raiz) {
    const std::string base64 = Trim(LerStr(Raiz, "ArquivoRPSBase64"));
    if (base64.empty()) {
      AdicionarErro(Response, Cod201, Desc201);
      Response.Sucesso = false;
      return;
    }
    const std::vector<std::string> linhas = LinhasDoArquivo(base64);
    for (const std::string& linha : linhas) {
      if (!ExisteErroRegistro(linha)) continue;
      const std::u32string l = Utf8ToCodePoints(linha);
      // Index 1970 exists, since ExisteErroRegistro has let through only lines of more than 1971
      // characters. "101;102;" becomes "101 102 " and yields two errors.
      std::string codigos = Trim(CodePointsToUtf8(std::u32string_view(l).substr(1970)));
      codigos = FastStringReplace(codigos, ";", " ", rfReplaceAll);
      for (const std::string& codigo : Split(' ', codigos)) {
        // Separators in a row or at the end leave empty pieces, which are no codes.
        if (Trim(codigo).empty()) continue;
        bool ok = false;
        const TCodigoErro ce = StrToCodigoErro(ok, Trim(codigo));
        TNFSeEventoCollectionItem& item = Response.Erros().New();
        // The code is kept as received, so one that is not in the table still shows beside the
        // unknown texts of its row.
        item.Codigo = Trim(codigo);
        item.Descricao = GetCausa(ce);
        item.Correcao = GetSolucao(ce);
      }
    }
    // The earlier value counted only the messages of the answer; the errors found in the file have
    // to be counted as well.
    Response.Sucesso = Response.Erros().Count() == 0;
    // Kept for later: it gives the remittance identification now and heads the text of each
    // invoice in the loop below.
    const std::string primeira = linhas.empty() ? std::string() : linhas[0];
    const size_t p = primeira.find("PMB002");
    if (p != std::string::npos)
      Response.NumeroRps = Trim(FastStringReplace(primeira.substr(p), "PMB002", "", rfReplaceAll));
    // An issued note is read whenever the file holds a record 2 after its record 1.
    if (!Response.Sucesso || linhas.size() < 2 || linhas[1].empty() || linhas[1][0] != '2') return;

    // The response has room for one invoice, so its fields describe the first record 2; the
    // positions are those LerRegistroTipo2 reads.
    const std::u32string nota = Utf8ToCodePoints(linhas[1]);
    auto campo = [&](int APos, int ALargura) { return TNFSeR_ISSBarueri::Campo(nota, APos, ALargura); };
    Response.Situacao = "1";
    Response.DescSituacao = "Arquivo Importado";
    // From here on Protocolo is the verification code of the NFS-e and no longer the name of the
    // file; the link below is built with it.
    Response.Protocolo = campo(27, 24);
    Response.NumeroNota = campo(7, 6);
    Response.SerieRps = campo(51, 4);
    Response.SerieNota = campo(2, 5);
    Response.Data = TNFSeR_ISSBarueri::DataAAAAMMDD(campo(13, 8));
    // A time that is not six digits is passed over here and leaves the date alone, while a
    // malformed date raises.
    const std::string hora = campo(21, 6);
    if (hora.size() == 6 && StrIsNumber(hora))
      Response.Data += EncodeTime(StrToInt(hora.substr(0, 2)), StrToInt(hora.substr(2, 2)), StrToInt(hora.substr(4, 2)));

    // The note of a record 2: the one sent from its own RPS (number and series), else
    // the one of the remittance identification (a new note when neither is in the list);
    // each note takes one NFS-e of the file.
    TIndiceNotas enviadas(abrasf::Componente(FAOwner).NotasFiscais());
    // A lookup uses up the note it finds, so a record 2 must be looked up once: either for the
    // page, which then returns, or in the loop. enviadas has to be the same object throughout for
    // this to work.
    auto notaDo = [&](const std::u32string& ARegistro2) {
      TNotaFiscal* n = enviadas.PorRps(
          TRpsDaResposta(TNFSeR_ISSBarueri::Campo(ARegistro2, 55, 10), TNFSeR_ISSBarueri::Campo(ARegistro2, 51, 4)));
      return n ? n : enviadas.PorRps(Response.NumeroRps);
    };
    const std::string pagina = WebServiceDoAmbiente().LinkURL;
    // Without a configured page address no request is made and the invoices come from the file.
    if (!Trim(pagina).empty()) {
      // The page is asked by verification code and by the taker's document (positions 94 to 107),
      // both percent-encoded because they go into the query string.
      Response.Link = pagina + "?codigoautenticidade=" + platform::PercentEncode(Response.Protocolo) +
                      "&numdoc=" + platform::PercentEncode(campo(94, 14));
      const std::string corpo = FAOwner->SSL().HTTPGet(Response.Link);
      // The same mark TNFSeR_ISSBarueri::IsXML looks for, so the body will be read as XML. An
      // empty body or one without the mark falls through to the file's records.
      if (!corpo.empty() && corpo.find("<ConsultarNfeServPrestadoResposta") != std::string::npos) {
        TNotaFiscal& n = CarregarXmlNfse(notaDo(nota), RemoverDeclaracaoXML(corpo));
        SalvarXmlNfse(n);
        return;
      }
    }
    // Each issued NFS-e of the file (record 2 with its records 3 and 4, after record 1)
    // into its own note: a lot of several RPS never puts one note's data into another.
    size_t i = 1;
    while (i < linhas.size()) {
      if (linhas[i].empty() || linhas[i][0] != '2') {
        ++i;
        continue;
      }
      // The header goes before each record 2 so that LerArquivo finds the remittance
      // identification. The result has the shape NotasDoTexto gives.
      std::string texto = primeira + "\r\n" + linhas[i] + "\r\n";
      const std::u32string registro2 = Utf8ToCodePoints(linhas[i]);
      for (++i; i < linhas.size() && !linhas[i].empty() && (linhas[i][0] == '3' || linhas[i][0] == '4'); ++i)
        texto += linhas[i] + "\r\n";
      TNotaFiscal& n = CarregarXmlNfse(notaDo(registro2), texto);
      SalvarXmlNfse(n);
    }
  });
}

void TVexaNFSeProviderISSBarueri::TratarRetornoConsultaNFSeServicoTomado(TNFSeConsultaNFSeResponse& Response) {
  TNotasFiscais& notas = abrasf::Componente(FAOwner).NotasFiscais();
  // The list is emptied before the answer is read, so invoices loaded earlier are gone even when
  // the query fails. The results are other providers' invoices and must not mix with them.
  notas.Clear();
  // Repeats the steps of LerRetorno instead of calling it, because messages may also stand inside
  // ListaNfe and have to be read before Sucesso is set.
  abrasf::LerResposta(Response, [&](TVexaXmlNode* ARaiz) {
    TVexaXmlNode* raiz = Resposta(ARaiz);
    ProcessarMensagemErros(raiz, Response, "ListaMensagemRetorno", "MensagemRetorno");
    TVexaXmlNode* lista = Filho(raiz, "ListaNfe");
    if (lista) ProcessarMensagemErros(lista, Response, "ListaMensagemRetorno", "MensagemRetorno");
    Response.Sucesso = Response.Erros().Count() == 0;
    // Without a ListaNfe the invoices are looked for directly under the root.
    const std::vector<TVexaXmlNode*> comps = Filhos(lista ? lista : raiz, "CompNfe");
    // An answer without invoices is reported as an error, in addition to any message the service
    // gave.
    if (comps.empty()) {
      AdicionarErro(Response, Cod203, Desc203);
      Response.Sucesso = false;
      return;
    }
    // A page of NFS-e of several providers: every one is an invoice of its own.
    for (TVexaXmlNode* comp : comps) SalvarXmlNfse(CarregarXmlNfse(nullptr, DocumentoRecebido(*comp)));
  });
}

}  // namespace vexa
